// Counting, listing and deleting an experiment's annotations, which needs no knowledge of their managers.

#include "projectfileio/projectmeta.h"

#include "foundation/records/roimeta.h"
#include "projectfileio/meta/entrykeys.h"
#include "projectfileio/timestamp.h"

#include <algorithm>
#include <ranges>

using namespace ProjectIO;

namespace
{
using Names = std::initializer_list<const char*>;

/// Deletes the entries under the prefixes and sets the counters to zero, in one write.
void ClearEntries(DBAccessor& db, const std::string& experiment, Names prefixes, Names counters = {})
{
    DBBatch batch;
    for (const char* prefix : prefixes)
        batch.DeleteKeysWithPrefix(EntryKey(experiment, prefix));
    for (const char* counter : counters)
        batch.PutRecord(EntryKey(experiment, counter), int32_t{0});
    db.Write(batch);
}

// Counts the stored keys themselves, so no counter has to be kept in step with them.
int CountEntries(const DBAccessor& db, const std::string& experiment, const char* prefix)
{
    return static_cast<int>(db.CountKeysWithPrefix(EntryKey(experiment, prefix)));
}

using Texts = std::vector<std::string>;

/// Which part of an entry `ListPart` gives.
enum class EntryPart : size_t
{
    // The values serve as tuple indexes in `ListPart`: 0 is the first of a listed pair, its name,
    // and 1 its record. Reordering them would swap the two.
    Name,
    Record
};

/// The names (the rests of their keys) or the records of the entries under the experiment's `prefix`.
template <class T, EntryPart part>
Texts ListPart(const DBAccessor& db, const std::string& experiment, const char* prefix)
{
    const auto entries = ListEntries<T>(db, EntryKey(experiment, prefix));
    const auto parts = entries | std::views::elements<static_cast<size_t>(part)>;
    // Copies the texts, because the view refers to `entries`, which ends with this function.
    return {parts.begin(), parts.end()};
}

// Gives the stored number as it is, without comparing it with the entries it stands for.
int ReadCounter(const DBAccessor& db, const std::string& experiment, const char* name)
{
    return db.GetRecord<int32_t>(EntryKey(experiment, name));
}

/// The key of the label, if there is one. Older projects keyed a label by its text, after a blank.
std::optional<std::string> FindLabel(const DBAccessor& db, const std::string& experiment, const std::string& label)
{
    const std::string prefix = EntryKey(experiment, "labels::");
    // The old form can be looked up directly. The new one has a time stamp in its key and the text
    // in its record, so finding it means going through all labels.
    if (db.HasKey(prefix + " " + label))
        return prefix + " " + label;
    for (const auto& [stamp, text] : ListEntries<std::string>(db, prefix))
    {
        // Listed names lack the prefix, so it is put back to give a key that can be deleted.
        if (text == label)
            return prefix + stamp;
    }
    return std::nullopt;
}

// The id is written in decimal with its sign, so region -3 has its mask under "roiMask::-3".
std::string RegionKey(const std::string& experiment, const char* prefix, int regionId)
{
    return EntryKey(experiment, prefix) + std::to_string(regionId);
}
} // namespace

int ProjectMeta::GetNumberOfCounts(const std::string& experiment)
{
    // Here, as in the other methods that take an experiment, the database is used only after
    // `EnterExperiment` has succeeded. Otherwise the result is zero, false or empty, which a
    // caller of a count cannot tell from an experiment without entries.
    return EnterExperiment(experiment) ? CountEntries(m_db, experiment, "countingPoints::") : 0;
}

void ProjectMeta::DeleteCounts(const std::string& experiment)
{
    if (EnterExperiment(experiment))
        ClearEntries(m_db, experiment, {"countingPoints::"}, {"countUniqueID"});
}

int ProjectMeta::GetNumberOfMeasurements(const std::string& experiment)
{
    if (!EnterExperiment(experiment))
        return 0;
    // Distances and angles have a counter each; the stored label positions are not counted.
    return ReadCounter(m_db, experiment, "numberOfMeasurements") + ReadCounter(m_db, experiment, "numberOfAngles");
}

void ProjectMeta::DeleteMeasurements(const std::string& experiment)
{
    // Both kinds go together with both counters, since a counter left standing would still show in
    // `GetNumberOfMeasurements`.
    if (EnterExperiment(experiment))
        ClearEntries(m_db, experiment, {"distanceMeasurements::", "measurementsLabelPos::", "angleMeasurements::"},
                     {"numberOfMeasurements", "numberOfAngles"});
}

void ProjectMeta::DeleteTraces(const std::string& experiment)
{
    if (EnterExperiment(experiment))
        ClearEntries(m_db, experiment, {"tracking::"});
}

int ProjectMeta::GetNumberOfOnionSeries(const std::string& experiment)
{
    return EnterExperiment(experiment) ? CountEntries(m_db, experiment, "multiTracking::") : 0;
}

void ProjectMeta::DeleteOnionSeries(const std::string& experiment)
{
    // The number of series is counted from these keys, so there is no counter to reset.
    if (EnterExperiment(experiment))
        ClearEntries(m_db, experiment, {"multiTracking::"});
}

int ProjectMeta::GetNumberOfSkeletonNodes(const std::string& experiment)
{
    return EnterExperiment(experiment) ? CountEntries(m_db, experiment, "swcVertices::") : 0;
}

void ProjectMeta::DeleteSkeletons(const std::string& experiment)
{
    // Edges and section mappings go with the vertices, although `GetNumberOfSkeletonNodes` counts
    // the vertices alone.
    if (EnterExperiment(experiment))
        ClearEntries(m_db, experiment, {"swcVertices::", "edge::", "sectionMapping::"});
}

int ProjectMeta::GetNumberOfMVDPoints(const std::string& experiment)
{
    return EnterExperiment(experiment) ? ReadCounter(m_db, experiment, "mvdCount") : 0;
}

void ProjectMeta::DeleteMultivariateData(const std::string& experiment)
{
    // The last two are passed as prefixes as well, so the count is deleted with the data instead
    // of being set to zero, and any longer key that begins with either name goes too.
    if (EnterExperiment(experiment))
        ClearEntries(m_db, experiment, {"multivariateData::", "mvdName", "mvdCount"});
}

std::vector<glm::vec4> ProjectMeta::GetCutplanes(const std::string& experiment)
{
    if (!EnterExperiment(experiment))
        return {};
    return m_db.GetVec4List(EntryKey(experiment, "cutPlaneList"));
}

bool ProjectMeta::SetPDB(const std::string& experiment, const std::string& structure, const glm::mat4& transform)
{
    // The structure's name is part of the key, so each has one transform and a second call
    // replaces it. `GetPDBs` reads the names back from the keys.
    return EnterExperiment(experiment) && m_db.PutMat4(EntryKey(experiment, "pdb::" + structure), transform);
}

std::vector<std::string> ProjectMeta::GetPDBs(const std::string& experiment)
{
    return EnterExperiment(experiment) ? ListPart<glm::mat4, EntryPart::Name>(m_db, experiment, "pdb::") : Texts{};
}

bool ProjectMeta::DeletePDB(const std::string& experiment, const std::string& structure)
{
    if (!EnterExperiment(experiment))
        return false;
    return m_db.DeleteKey(EntryKey(experiment, "pdb::" + structure));
}

bool ProjectMeta::CreateLabel(const std::string& experiment, const std::string& label)
{
    if (!EnterExperiment(experiment))
        return false;

    // Stamps count seconds, so labels made in a hurry get later ones, which keeps both them and their order.
    const std::lock_guard lock(m_mutex);
    const std::string prefix = EntryKey(experiment, "labels::");
    auto time = std::chrono::system_clock::now();
    // If the stamps for 12:00:00 and 12:00:01 are taken, the label gets 12:00:02. The lock is held
    // from this search to the write, or two threads could settle on the same free stamp.
    while (m_db.HasKey(prefix + FormatTimestamp(time)))
        time += std::chrono::seconds(1);

    DBBatch batch;
    // A text that is already a label is moved to the new stamp instead of being listed twice. The
    // earlier key still existed during the search above, so it cannot be the new key, and one
    // batch both removes and adds.
    if (const std::optional<std::string> earlier = FindLabel(m_db, experiment, label))
        batch.DeleteKey(*earlier);
    batch.PutRecord(prefix + FormatTimestamp(time), label);
    return m_db.Write(batch);
}

bool ProjectMeta::DeleteLabel(const std::string& experiment, const std::string& label)
{
    if (!EnterExperiment(experiment))
        return false;
    const std::optional<std::string> key = FindLabel(m_db, experiment, label);
    // False if there is no such label, and also if deleting it fails.
    return key && m_db.DeleteKey(*key);
}

std::vector<std::string> ProjectMeta::GetLabels(const std::string& experiment)
{
    return EnterExperiment(experiment) ? ListPart<std::string, EntryPart::Record>(m_db, experiment, "labels::")
                                       : Texts{};
}

std::vector<int> ProjectMeta::GetRoiIDList()
{
    std::vector<int> ids;
    // Takes no experiment and enters none: `ScopedKey` alone decides where the regions are looked
    // for.
    for (const auto& [name, region] : ListEntries<Records::RoiMeta>(m_db, m_db.ScopedKey("roiMeta::")))
        ids.push_back(region.id);
    // Sorts by number; as text, which the keys hold, "10" would come before "2".
    std::ranges::sort(ids);
    return ids;
}

glm::vec3 ProjectMeta::GetMinROIPoint(const std::string& experiment, int regionId)
{
    // The zero vector is also a valid corner, at the centre of the volume, so it does not prove a
    // failure. `RegionMasks` checks that the region's key exists before it asks for the corners.
    if (!EnterExperiment(experiment))
        return glm::vec3(0.0f);
    return m_db.GetRecord<Records::RoiMeta>(RegionKey(experiment, "roiMeta::", regionId)).bb.first;
}

glm::vec3 ProjectMeta::GetMaxROIPoint(const std::string& experiment, int regionId)
{
    if (!EnterExperiment(experiment))
        return glm::vec3(0.0f);
    return m_db.GetRecord<Records::RoiMeta>(RegionKey(experiment, "roiMeta::", regionId)).bb.second;
}

Raster ProjectMeta::GetMaskRaster(const std::string& experiment, const glm::ivec3& size, int regionId)
{
    if (!EnterExperiment(experiment))
        return {};
    const Raster mask = m_db.GetRaster(RegionKey(experiment, "roiMask::", regionId), {});
    // A region without a readable mask gives zeros of the requested size, so that callers can
    // treat it as unpainted.
    return mask.Valid() ? mask.Resize(size) : Raster::ConstructEmpty(Raster::R16, size);
}

bool ProjectMeta::SetMaskRaster(Raster mask, int regionId, const std::string& experiment, const glm::ivec3& size)
{
    if (!EnterExperiment(experiment))
        return false;
    // `mask` is this method's own parameter, so assigning to it leaves the caller's variable as it
    // was. Validity is checked after resizing, which keeps a failed resize from replacing the
    // stored mask.
    mask = mask.Resize(size);
    return mask.Valid() && m_db.PutRaster(RegionKey(experiment, "roiMask::", regionId), mask);
}

bool ProjectMeta::SetDVIDFields(const std::string& experiment, const std::string& server, const std::string& uuid,
                                const std::string& dataTypeName)
{
    DBBatch batch;
    batch.PutRecord(EntryKey(experiment, "dvid_server"), server);
    batch.PutRecord(EntryKey(experiment, "dvid_uuid"), uuid);
    batch.PutRecord(EntryKey(experiment, "dvid_datatypename"), dataTypeName);
    // Filling the batch has stored nothing yet. The three fields are written together, so a server
    // is not left with the identifier of an earlier one.
    return EnterExperiment(experiment) && m_db.Write(batch);
}

// This getter and the two after it must use the same key names as `SetDVIDFields`.
std::string ProjectMeta::GetDVIDServer(const std::string& experiment)
{
    return EnterExperiment(experiment) ? m_db.GetString(EntryKey(experiment, "dvid_server")) : "";
}

std::string ProjectMeta::GetDVIDUUID(const std::string& experiment)
{
    return EnterExperiment(experiment) ? m_db.GetString(EntryKey(experiment, "dvid_uuid")) : "";
}

std::string ProjectMeta::GetDVIDDataTypeName(const std::string& experiment)
{
    return EnterExperiment(experiment) ? m_db.GetString(EntryKey(experiment, "dvid_datatypename")) : "";
}
