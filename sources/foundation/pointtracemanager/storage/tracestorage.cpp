/*
 * Keeps point traces in the project database in voxels, while callers hold them in physical units,
 * and reads and writes them as CSV and JSON. Loading first moves older records, then multiplies by
 * the voxel size; saving divides by it. An import parses the whole file into a local list and only
 * then replaces the stored traces through one batch. Every write ends in `Commit`, which reports a
 * failure.
 */
#include "foundation/pointtracemanager/storage/tracestorage.h"

#include "foundation/annotationfiles/coordinatetable.h"
#include "foundation/annotationfiles/pointseries.h"
#include "projectfileio/meta/entrykeys.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <json/json.h>

#include <algorithm>
#include <span>

using namespace CoordinateTable;
using namespace ProjectIO;
using Records::Trace;

namespace TraceStorage
{
namespace
{
const std::string k_prefix = "tracking::";
const std::string k_legacyPrefix = "traces::"; ///< Its records are in physical units.

// The pointer leads into `traces` and holds only until that vector grows or shrinks. It is null
// for a name that is not in the list.
Trace* FindTrace(Traces& traces, std::string_view name)
{
    const auto found = std::ranges::find(traces, name, &Trace::name);
    return found == traces.end() ? nullptr : &*found;
}

// Takes the trace by value because it converts the positions in place. With a voxel size of 0.5, a
// coordinate of 3 is stored as 6, and `Load` turns it back into 3. The name is part of the key, so
// a trace of the same name is overwritten.
void PutInVoxels(DBBatch& batch, const DBAccessor& db, Trace trace)
{
    const glm::vec3 voxelSize = GetVoxelSize(db);
    for (auto& [frame, position] : trace.pointMap)
        position /= voxelSize;
    batch.PutRecord(db.ScopedKey(k_prefix + trace.name), trace);
}

bool Commit(DBAccessor& db, const DBBatch& batch)
{
    return WriteOrReport(db, batch, "Could not save the point traces to the project.");
}

void Migrate(DBAccessor& db)
{
    // Legacy positions are still physical, so they take the same conversion as a newly saved
    // trace.
    const auto put = [&db](DBBatch& batch, const std::string&, const Trace& trace) { PutInVoxels(batch, db, trace); };
    if (const auto batch = MoveLegacyEntries<Trace>(db, k_legacyPrefix, put))
        Commit(db, *batch);
}

/// With traces in voxels. Older records go too, or the next load would put them over these.
bool ReplaceAll(DBAccessor& db, const Traces& traces)
{
    DBBatch batch;
    // The new keys begin with the first of these prefixes, so the deletions are queued before the
    // records are put.
    batch.DeleteKeysWithPrefix(db.ScopedKey(k_prefix));
    batch.DeleteKeysWithPrefix(db.ScopedKey(k_legacyPrefix));
    for (const Trace& trace : traces)
        batch.PutRecord(db.ScopedKey(k_prefix + trace.name), trace);
    return Commit(db, batch);
}

// Expects a heading line, then rows of series, frame, x, y and z. All seven traces are returned,
// so a colour without rows is stored as an empty trace. If a series and frame occur twice, the
// later row wins.
Traces ParseCSV(std::string_view text, const CoordinateFrame& frame)
{
    Traces traces = CreateEmpty();
    const std::vector<std::string_view> lines = SplitLines(text);
    for (const std::string_view line : std::span(lines).subspan(1))
    {
        if (Trim(line).empty())
            continue;

        const std::vector<std::string_view> fields = SplitFields(line);
        const glm::vec3 position = FileToDatabase(ParsePoint(fields, 2), frame);
        const int time = ParseInt(fields[1]);
        // Frames are unsigned keys in the map, where -1 would turn into 4294967295. The check
        // precedes the name lookup, so a negative frame fails the import even in a series that
        // would be passed over.
        if (time < 0)
            throw FormatError("a frame is negative");
        if (Trace* trace = FindTrace(traces, fields[0]))
            trace->pointMap[time] = position;
    }
    return traces;
}

/// Only those that the document has.
Traces ParseJSON(const Json::Value& root, const CoordinateFrame& frame)
{
    const Json::Value& list = root["traceList"];
    Traces traces = CreateEmpty();
    // Colours missing from the document are dropped here, so `ReplaceAll` writes no record for
    // them, and the loop below asks only for members that exist.
    std::erase_if(traces, [&](const Trace& trace) { return !list.isMember(trace.name); });
    for (Trace& trace : traces)
        for (const Json::Value& point : GetArray(list, trace.name.c_str()))
            trace.pointMap[point["frame"].asUInt()] = FileToDatabase(PointFromJson(point), frame);
    return traces;
}
} // namespace

Traces CreateEmpty()
{
    Traces traces;
    // The position in the list equals the series id, and `Load` keeps it so by replacing entries
    // in place.
    for (int id = 0; id < PointSeries::k_count; ++id)
        traces.push_back({PointSeries::GetName(id), {}});
    return traces;
}

Traces Load(DBAccessor& db, Traces traces)
{
    // Has to run before the listing, which looks only under the present prefix.
    Migrate(db);

    const glm::vec3 voxelSize = GetVoxelSize(db);
    for (auto& [key, stored] : ListEntries<Trace>(db, db.ScopedKey(k_prefix)))
    {
        for (auto& [frame, position] : stored.pointMap)
            position *= voxelSize;
        // A stored trace replaces the given one whole; their points are not merged. A given trace
        // with no stored counterpart stays as it was.
        if (Trace* trace = FindTrace(traces, stored.name))
            *trace = std::move(stored);
    }
    return traces;
}

bool Save(DBAccessor& db, Trace trace)
{
    DBBatch batch;
    PutInVoxels(batch, db, std::move(trace));
    return Commit(db, batch);
}

int CountStoredPoints(const DBAccessor& db)
{
    size_t count = 0;
    // Each trace counts one point per frame. Positions are not used, so no conversion is needed.
    for (const auto& [key, trace] : ListEntries<Trace>(db, db.ScopedKey(k_prefix)))
        count += trace.pointMap.size();
    return int(count);
}

bool ExportCSV(const Traces& traces, const fs::path& path, const CoordinateFrame& frame)
{
    std::string text = "series,frame,x,y,z\n";
    for (const Trace& trace : traces)
        for (const auto& [time, position] : trace.pointMap)
            text += trace.name + ',' + std::to_string(time) + ',' + FormatPoint(MemoryToFile(position, frame)) + '\n';
    return ZR::ReplaceFile(path, text);
}

bool ExportJSON(const Traces& traces, const fs::path& path, const CoordinateFrame& frame)
{
    Json::Value root;
    for (const Trace& trace : traces)
    {
        // The array is assigned even if the trace has no points, so that `ParseJSON` finds the
        // name and keeps the trace. In CSV an empty trace leaves no row.
        Json::Value& points = root["traceList"][trace.name] = Json::arrayValue;
        for (const auto& [time, position] : trace.pointMap)
            points.append(PointToJson(MemoryToFile(position, frame)))["frame"] = time;
    }
    return ZR::ReplaceFile(path, root.toStyledString());
}

bool ImportCSV(DBAccessor& db, const fs::path& path, const CoordinateFrame& frame)
{
    Traces traces;
    // Parsing fills a local list, and `ReplaceAll` runs only if `Read` succeeded.
    return Read(path, [&](std::string_view text) { traces = ParseCSV(text, frame); }) && ReplaceAll(db, traces);
}

bool ImportJSON(DBAccessor& db, const fs::path& path, const CoordinateFrame& frame)
{
    Traces traces;
    return ReadJson(path, [&](const Json::Value& root) { traces = ParseJSON(root, frame); }) && ReplaceAll(db, traces);
}
} // namespace TraceStorage
