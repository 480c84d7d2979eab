/*
 * Keeps each onion series as a database record under its id and exchanges them as CSV. Records
 * hold voxel positions while series in memory are in physical units, so loading multiplies by the
 * voxel size and saving by its inverse. Loading first moves records from the legacy prefix, so it
 * may also write. An import replaces the stored records and leaves series in memory alone.
 */
#include "foundation/pointtracemanager/storage/onionstorage.h"

#include "foundation/annotationfiles/coordinatetable.h"
#include "foundation/pointtracemanager/storage/onioncolors.h"
#include "projectfileio/meta/entrykeys.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

using namespace CoordinateTable;
using namespace ProjectIO;
using Records::OnionPointSeries;

namespace OnionStorage
{
namespace
{
const std::string k_prefix = "multiTracking::";
const std::string k_legacyPrefix = "onion_series::"; ///< Its records are in physical units.

std::string GetKey(const DBAccessor& db, int id) { return db.ScopedKey(k_prefix + std::to_string(id)); }

// Works on its own copy, so the caller's series keeps its units. With a voxel size of 0.5, a
// stored 10 loads as 5, and saving multiplies by 2 to give 10 again.
OnionPointSeries Scaled(OnionPointSeries series, const glm::vec3& factor)
{
    for (auto& [frame, position] : series.m_framePositions)
        position *= factor;
    return series;
}

bool Commit(DBAccessor& db, const DBBatch& batch)
{
    return WriteOrReport(db, batch, "Could not save the onion series to the project.");
}

void Migrate(DBAccessor& db)
{
    const auto put = [&db](DBBatch& batch, const std::string& id, const OnionPointSeries& series) {
        batch.PutRecord(db.ScopedKey(k_prefix + id), Scaled(series, 1.0f / GetVoxelSize(db)));
    };
    if (const auto batch = MoveLegacyEntries<OnionPointSeries>(db, k_legacyPrefix, put))
        Commit(db, *batch);
}

/// In voxels. A series has the colour of its first line.
SeriesMap ParseCSV(std::string_view text, const CoordinateFrame& frame)
{
    constexpr size_t k_fieldCount = 6;

    SeriesMap series;
    int lineNumber = 0;
    for (const std::string_view line : SplitLines(text))
    {
        // Counted before the skip, so an error number includes heading and blank lines.
        ++lineNumber;
        if (line.starts_with("SERIES") || Trim(line).empty())
            continue;

        const std::vector<std::string_view> fields = SplitFields(line);
        if (fields.size() != k_fieldCount)
            throw FormatError(
                ZR::Format("Invalid number of fields in line %d of imported onion tracking CSV.", lineNumber));

        // Lines of one series need not be adjacent, since an existing entry is found again.
        const auto [entry, isNew] = series.try_emplace(ParseInt(fields[0]));
        // An unknown colour name becomes number 8, whose value is black.
        if (isNew)
            entry->second.m_color = GetOnionColorValue(GetOnionColorByName(std::string(fields[1])));
        // Fields 3 to 5 are the coordinates: "4,Red,12,1,2,3" puts a point into series 4 at frame
        // 12. If a frame is repeated, the last line wins.
        entry->second.m_framePositions[ParseInt(fields[2])] = FileToDatabase(ParsePoint(fields, 3), frame);
    }
    return series;
}
} // namespace

SeriesMap Load(DBAccessor& db)
{
    // Must come first, so that moved records are already under the current prefix when it is
    // listed.
    Migrate(db);

    const glm::vec3 voxelSize = GetVoxelSize(db);
    SeriesMap loaded;
    // An id that does not begin with a number makes `stoi` throw, which ends the load.
    for (auto& [id, series] : ListEntries<OnionPointSeries>(db, db.ScopedKey(k_prefix)))
        loaded[std::stoi(id)] = Scaled(std::move(series), voxelSize);
    return loaded;
}

bool Save(DBAccessor& db, int id, OnionPointSeries series)
{
    DBBatch batch;
    batch.PutRecord(GetKey(db, id), Scaled(std::move(series), 1.0f / GetVoxelSize(db)));
    return Commit(db, batch);
}

void Delete(DBAccessor& db, int id) { db.DeleteKey(GetKey(db, id)); }

bool ExportCSV(const SeriesMap& series, const fs::path& path, const CoordinateFrame& frame)
{
    std::string text = "SERIES,COLOR,FRAME,X,Y,Z\n";
    for (const auto& [id, one] : series)
    {
        // A colour outside the table is written as "Unknown" and so comes back as black on import.
        const std::string color = GetOnionColorName(GetOnionColorByValue(one.m_color));
        for (const auto& [time, position] : one.m_framePositions)
            text +=
                ZR::Format("%d,%s,%d,", id, color.c_str(), time) + FormatPoint(MemoryToFile(position, frame)) + '\n';
    }
    return ZR::ReplaceFile(path, text);
}

bool ImportCSV(DBAccessor& db, const fs::path& path, const CoordinateFrame& frame)
{
    SeriesMap imported;
    // The result is assigned only after the whole text has been parsed, and nothing is deleted
    // before this has succeeded.
    if (!Read(path, [&](std::string_view text) { imported = ParseCSV(text, frame); }))
        return false;

    // Older records go too, or the next load would put them over the imported ones.
    DBBatch batch;
    // The deletions precede the new records in the batch, because those share the first prefix and
    // would otherwise be deleted too.
    batch.DeleteKeysWithPrefix(db.ScopedKey(k_prefix));
    batch.DeleteKeysWithPrefix(db.ScopedKey(k_legacyPrefix));
    // Parsed positions are already in voxels, so they are put without the scaling that `Save`
    // applies.
    for (const auto& [id, series] : imported)
        batch.PutRecord(GetKey(db, id), series);
    return Commit(db, batch);
}
} // namespace OnionStorage
