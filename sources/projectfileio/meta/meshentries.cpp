// The names, colours, tags and review of an experiment's meshes, and the progress of their import and export.

#include "projectfileio/projectmeta.h"

#include "common/colors.h"
#include "online/http/urlresponse.h"
#include "projectfileio/meta/entrykeys.h"
#include "projectfileio/meta/meshkeys.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <json/json.h>

#include <algorithm>
#include <random>

using namespace MeshKeys;
using namespace ProjectIO;

namespace
{
using Tags = std::vector<std::string>;

// Either record is enough for a mesh to exist. A placement alone is not, since DeleteAllMeshes
// leaves those behind.
bool HasMesh(const DBAccessor& db, const std::string& experiment, const std::string& mesh)
{
    return db.HasKey(EntryKey(experiment, k_sizes + mesh)) || db.HasKey(EntryKey(experiment, k_geometry + mesh));
}

bool Contains(const Tags& tags, const std::string& tag) { return std::ranges::find(tags, tag) != tags.end(); }

// The type is tested first because JsonCpp does not allow a member lookup on arrays, strings or
// numbers.
bool IsReview(const Json::Value& document) { return document.isObject() && document.isMember(k_review); }

} // namespace

void ProjectMeta::SetMeshOperation(std::shared_ptr<IMeshOperation> operation)
{
    // The previous one ends with the argument, outside the lock.
    const std::lock_guard lock(m_mutex);
    m_meshOperation.swap(operation);
}

// The caller gets a share in the operation, which keeps it alive while in use even if another
// thread replaces it.
std::shared_ptr<IMeshOperation> ProjectMeta::GetMeshOperation()
{
    const std::lock_guard lock(m_mutex);
    return m_meshOperation;
}

void ProjectMeta::CancelMeshIO()
{
    // The call is made after the lock is released, so a slow cancellation does not hold up other
    // users of the mutex.
    if (const auto operation = GetMeshOperation())
        operation->CancelIO();
}

// Also lets go of a finished operation: the poll that sees 100 still returns it, and later ones
// return 0 until a new operation is set.
float ProjectMeta::GetMeshIOPercentage()
{
    const auto operation = GetMeshOperation();
    const float percentage = operation ? operation->GetIOProgress() : 0.0f;
    const std::lock_guard lock(m_mutex);
    // Another thread may have set a new operation while the progress was being read, and that one
    // must not be dropped. The local pointer outlives the lock, so the finished operation is not
    // destroyed under it.
    if (percentage >= 100.0f && m_meshOperation == operation)
        m_meshOperation.reset();
    return percentage;
}

std::string ProjectMeta::GetMeshIOName()
{
    const auto operation = GetMeshOperation();
    return operation ? operation->GetIOName() : "";
}

std::pair<int, int> ProjectMeta::GetMeshIOItemizedProgress()
{
    const auto operation = GetMeshOperation();
    return operation ? operation->GetIOItemizedProgress() : std::pair(0, 0);
}

std::map<std::string, std::pair<int, int>> ProjectMeta::GetMeshNamesAndSizes(const std::string& experiment)
{
    if (!EnterExperiment(experiment))
        return {};
    // What follows the prefix in each key is the mesh's name, which becomes the key of the map.
    const auto entries = ListEntries<std::pair<int, int>>(m_db, EntryKey(experiment, k_sizes));
    return {entries.begin(), entries.end()};
}

void ProjectMeta::RenameMesh(const std::string& experiment, const std::string& oldName, const std::string& newName)
{
    // Equal names have to return here, or the next check would report the mesh as clashing with
    // itself.
    if (!EnterExperiment(experiment) || oldName == newName || !HasMesh(m_db, experiment, oldName))
        return;
    if (HasMesh(m_db, experiment, newName))
        return Print(LogError, "There is a mesh named \"%s\" already.", newName.c_str());

    DBBatch batch;
    // A placement may be left under the new name from a deleted mesh. The identity replaces it,
    // and the loop below puts the renamed mesh's own placement over that, if it has one. This
    // relies on the batch being applied in order.
    batch.PutRecord(EntryKey(experiment, k_transform + newName), glm::mat4(1.0f));
    for (const char* prefix : k_meshEntries)
    {
        const std::string oldKey = EntryKey(experiment, prefix + oldName);
        // Copying raw bytes spares this loop from knowing the type of each record. Records that
        // the mesh lacks are skipped.
        if (std::string bytes; m_db.GetRaw(oldKey, bytes))
            batch.PutRaw(EntryKey(experiment, prefix + newName), std::move(bytes));
        batch.DeleteKey(oldKey);
    }
    m_db.Write(batch);
}

// Unlike DeleteAllMeshes, this removes the mesh's placement too.
void ProjectMeta::DeleteMeshByName(const std::string& experiment, const std::string& mesh)
{
    DBBatch batch;
    for (const char* prefix : k_meshEntries)
        batch.DeleteKey(EntryKey(experiment, prefix + mesh));
    if (EnterExperiment(experiment))
        m_db.Write(batch);
}

void ProjectMeta::DeleteAllMeshes(const std::string& experiment)
{
    // The placements stay, for meshes that are imported again under the same names.
    DBBatch batch;
    for (const std::string_view prefix : k_meshEntries)
    {
        // The loop variable is a string_view so that this compares text. Two plain character
        // pointers would be compared by address.
        if (prefix != k_transform)
            batch.DeleteKeysWithPrefix(EntryKey(experiment, prefix));
    }
    if (EnterExperiment(experiment))
        m_db.Write(batch);
}

// Takes the colour as 0xRRGGBB and stores its parts as floats from 0 to 255: 0xFF8000 becomes
// (255, 128, 0). Bits above the lowest 24 are ignored.
bool ProjectMeta::SetMeshColor(const std::string& experiment, const std::string& mesh, const int& color)
{
    const glm::vec3 rgb(color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF);
    return EnterExperiment(experiment) && m_db.PutVec3(EntryKey(experiment, k_colors + mesh), rgb);
}

std::map<std::string, int> ProjectMeta::GetMeshColors(const std::string& experiment)
{
    std::map<std::string, int> colors;
    if (!EnterExperiment(experiment))
        return colors;
    for (const auto& [mesh, stored] : ListEntries<glm::vec3>(m_db, EntryKey(experiment, k_colors)))
    {
        // Clamping comes first, because converting a negative float to an unsigned integer is
        // undefined.
        const glm::uvec3 rgb(glm::clamp(stored, 0.0f, 255.0f));
        // The top byte is set to full, so (255, 128, 0) gives 0xFFFF8000. As an int that is
        // negative, so callers should treat it as bits.
        colors[mesh] = static_cast<int>(0xFF000000 | rgb.r << 16 | rgb.g << 8 | rgb.b);
    }
    return colors;
}

// Only the starting point is random. The meshes then take consecutive palette numbers in the order
// of their names, and all colours are written in one batch.
bool ProjectMeta::RandomizeMeshColors(const std::string& experiment)
{
    if (!EnterExperiment(experiment))
        return false;

    // Neighbours in the palette are easy to tell apart, wherever one starts.
    int number = int(std::random_device()() % k_paletteSize);
    DBBatch batch;
    for (const auto& [mesh, sizes] : GetMeshNamesAndSizes(experiment))
        batch.PutRecord(EntryKey(experiment, k_colors + mesh), GetPaletteColor(number++));
    return m_db.Write(batch);
}

int ProjectMeta::GetNumberOfReviewedMeshes(const std::string& experiment)
{
    if (!EnterExperiment(experiment))
        return 0;
    const Json::Value document = m_db.GetJson(EntryKey(experiment, k_review), {});
    if (!IsReview(document))
        return 0;
    // Entries that are not objects are passed over before "grade" is looked up in them.
    const auto isGraded = [](const Json::Value& mesh) { return mesh.isObject() && mesh["grade"] != "Unreviewed"; };
    return static_cast<int>(std::count_if(document[k_review].begin(), document[k_review].end(), isGraded));
}

void ProjectMeta::DeleteMeshReview(const std::string& experiment)
{
    if (EnterExperiment(experiment))
        m_db.DeleteKey(EntryKey(experiment, k_review));
}

bool ProjectMeta::ExportMeshReviewJSON(const std::string& experiment, const std::string& path)
{
    if (!EnterExperiment(experiment))
        return false;
    const Json::Value document = m_db.GetJson(EntryKey(experiment, k_review), {});
    // The file is replaced only if there is a review, so an existing export survives when there is
    // none.
    return IsReview(document) && ZR::ReplaceFile(path, document.toStyledString());
}

bool ProjectMeta::ImportMeshReviewJSON(const std::string& experiment, const std::string& path)
{
    // An unknown experiment is treated like an unreadable file, and the path is then not read at
    // all.
    const std::optional<std::string> text = EnterExperiment(experiment) ? ZR::ReadWholeFile(path) : std::nullopt;
    if (!text)
        return false;
    Json::Value document;
    if (!WebUtils::ParseJson(*text, document))
    {
        QZERROR("Error parsing json file\n");
        return false;
    }
    // Valid JSON without a review leaves the stored review as it was and still returns true.
    return !IsReview(document) || m_db.PutJson(EntryKey(experiment, k_review), document);
}

Tags ProjectMeta::GetTags(const std::string& experiment)
{
    return EnterExperiment(experiment) ? m_db.GetStringList(EntryKey(experiment, k_tags)) : Tags();
}

bool ProjectMeta::CreateTag(const std::string& experiment, const std::string& tag)
{
    if (!EnterExperiment(experiment))
        return false;
    // The lock spans both the read and the write. Otherwise two threads adding tags at once could
    // each store a list without the other's tag.
    const std::lock_guard lock(m_mutex);
    Tags tags = m_db.GetStringList(EntryKey(experiment, k_tags));
    if (Contains(tags, tag))
        return false;
    tags.push_back(tag);
    return m_db.PutRecord(EntryKey(experiment, k_tags), tags);
}

// Removes the tag from the experiment's list, from every mesh that has it, and its opacity, in one
// batch so that no mesh keeps a tag that is gone.
bool ProjectMeta::DeleteTag(const std::string& experiment, const std::string& tag)
{
    const std::lock_guard lock(m_mutex);
    // GetTags takes no lock itself, so it can be called under this one. It is empty for an unknown
    // experiment, which then ends in false below.
    Tags tags = GetTags(experiment);
    if (std::erase(tags, tag) == 0)
        return false;

    DBBatch batch;
    batch.PutRecord(EntryKey(experiment, k_tags), tags);
    batch.DeleteKey(EntryKey(experiment, k_tagOpacity + tag));
    for (auto& [mesh, tagsOfMesh] : ListEntries<Tags>(m_db, EntryKey(experiment, k_tagsOfMesh)))
    {
        // Meshes without the tag are not written again.
        if (std::erase(tagsOfMesh, tag) != 0)
            batch.PutRecord(EntryKey(experiment, k_tagsOfMesh + mesh), tagsOfMesh);
    }
    return m_db.Write(batch);
}

void ProjectMeta::SetTagOpacity(const std::string& experiment, const std::string& tag, float opacity)
{
    if (EnterExperiment(experiment))
        m_db.PutFloat(EntryKey(experiment, k_tagOpacity + tag), opacity);
}

Tags ProjectMeta::GetMeshTags(const std::string& experiment, const std::string& mesh)
{
    return EnterExperiment(experiment) ? m_db.GetStringList(EntryKey(experiment, k_tagsOfMesh + mesh)) : Tags();
}

// A mesh can be given only tags that the experiment has. Adding one that it already carries
// succeeds without a write.
bool ProjectMeta::AddTagToMesh(const std::string& experiment, const std::string& tag, const std::string& mesh)
{
    const std::lock_guard lock(m_mutex);
    if (!Contains(GetTags(experiment), tag))
        return false;
    Tags tags = GetMeshTags(experiment, mesh);
    if (Contains(tags, tag))
        return true;
    tags.push_back(tag);
    return m_db.PutRecord(EntryKey(experiment, k_tagsOfMesh + mesh), tags);
}

bool ProjectMeta::RemoveTagFromMesh(const std::string& experiment, const std::string& tag, const std::string& mesh)
{
    const std::lock_guard lock(m_mutex);
    Tags tags = GetMeshTags(experiment, mesh);
    // False also when the mesh did not have the tag, in which case nothing is written.
    return std::erase(tags, tag) != 0 && m_db.PutRecord(EntryKey(experiment, k_tagsOfMesh + mesh), tags);
}
