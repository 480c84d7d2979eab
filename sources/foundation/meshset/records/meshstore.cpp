/*
 * Stores the meshes of one experiment as separate database entries, one per family of data, and
 * reads them back. Each key joins the experiment prefix, the family and the mesh name, so listing
 * a family means walking its prefix. Geometry and materials pass through the packed records, while
 * box, sizes and colour are small entries that can be read without unpacking a mesh. Storing a
 * mesh gathers its entries in one batch, which takes effect with a single write.
 */
#include "foundation/meshset/records/meshstore.h"

#include "foundation/meshset/records/meshrecords.h"
#include "projectfileio/meta/entrykeys.h"
#include "projectfileio/meta/meshkeys.h"
#include "zrframework/zrlog.h"

using namespace MeshKeys;
using namespace ProjectIO;

MeshStore::MeshStore(const DBAccessor& database) : m_database(database), m_experiment(database.GetExperimentPrefix()) {}

// Without a name this gives the bare family key, which serves as the prefix for listing and as the
// key of values that belong to the whole experiment.
std::string MeshStore::Key(const char* family, const std::string& name) const
{
    return EntryKey(m_experiment, family + name);
}

// Works in two passes: geometry entries decide which meshes exist, then box entries fill in what
// they can.
std::map<std::string, std::optional<MeshBox>> MeshStore::ListMeshes() const
{
    std::map<std::string, std::optional<MeshBox>> meshes;
    const std::string geometryPrefix = Key(k_geometry);
    for (DBIterator entry(m_database, geometryPrefix); entry.Valid(); entry.Next())
        meshes.emplace(entry.GetKey().substr(geometryPrefix.size()), std::nullopt);

    const std::string boxPrefix = Key(k_box);
    for (DBIterator entry(m_database, boxPrefix); entry.Valid(); entry.Next())
    {
        const auto mesh = meshes.find(entry.GetKey().substr(boxPrefix.size()));
        // A box without geometry must not bring a mesh into the list. A value of the wrong size is
        // passed over before decoding, so that mesh merely stays without a box.
        if (mesh == meshes.end() || entry.GetValue().size() != sizeof(MeshBox))
            continue;
        // Decoded as a pair because AddSummary writes it as one.
        const auto [min, max] = DecodeRecord<std::pair<glm::vec3, glm::vec3>>(entry.GetValue());
        mesh->second = {min, max};
    }
    return meshes;
}

std::map<std::string, glm::vec3> MeshStore::ListColors() const
{
    const auto colors = ListEntries<glm::vec3>(m_database, Key(k_colors));
    return {colors.begin(), colors.end()};
}

std::optional<MeshGeometry> MeshStore::LoadGeometry(const std::string& name) const
{
    std::string bytes;
    // Only a missing entry gives nullopt; a damaged one throws while it is decoded or unpacked.
    if (!m_database.GetRaw(Key(k_geometry, name), bytes))
        return std::nullopt;
    return DecodeRecord<MeshRecord>(bytes).Unpack();
}

Raster MeshStore::LoadMaterials(const std::string& name) const
{
    return m_database.GetRecord<MaterialRecord>(Key(k_materials, name)).Unpack();
}

glm::ivec2 MeshStore::GetSizes(const std::string& name) const
{
    return m_database.GetIVec2(Key(k_sizes, name), glm::ivec2(0));
}

// Repeats facts that the geometry holds, so that they can be had without decompressing it. 90
// indices are recorded as 30 triangles.
void MeshStore::AddSummary(DBBatch& batch, const std::string& name, const MeshGeometry& geometry) const
{
    batch.PutRecord(Key(k_box, name), std::pair(geometry.box.min, geometry.box.max));
    batch.PutRecord(Key(k_sizes, name), glm::ivec2(geometry.GetVertexCount(), geometry.GetIndexCount() / 3));
}

// Nothing reaches the database here. Packing may throw, and then the stored mesh is still as it
// was.
DBBatch MeshStore::MakeBatch(const std::string& name, const MeshGeometry& geometry) const
{
    DBBatch batch;
    batch.PutRecord(Key(k_geometry, name), MeshRecord::Pack(geometry));
    AddSummary(batch, name, geometry);
    return batch;
}

bool MeshStore::StoreNewMesh(const std::string& name, const MeshGeometry& geometry, const Raster& materials)
{
    DBBatch batch = MakeBatch(name, geometry);
    // The deletion has to precede the put in the batch. It clears the materials of a replaced mesh
    // when the new one has none; after the put it would remove the new ones.
    batch.DeleteKey(Key(k_materials, name));
    if (materials.Valid())
        batch.PutRecord(Key(k_materials, name), MaterialRecord::Pack(materials));
    if (!m_database.Write(batch))
        return false;

    if (materials.Valid())
        Print(LogInfo, "All materials saved in project data.");
    return true;
}

// The materials entry is not touched, so a mesh that is stored again after an edit keeps its
// materials.
bool MeshStore::StoreGeometry(const std::string& name, const MeshGeometry& geometry, const glm::vec3& color)
{
    DBBatch batch = MakeBatch(name, geometry);
    batch.PutRecord(Key(k_colors, name), color);
    return m_database.Write(batch);
}

void MeshStore::CompleteRecords(const std::string& name, const MeshGeometry& geometry)
{
    // If either entry is missing, both are written again from the same geometry, so they agree.
    if (m_database.HasKey(Key(k_sizes, name)) && m_database.HasKey(Key(k_box, name)))
        return;
    DBBatch batch;
    AddSummary(batch, name, geometry);
    m_database.Write(batch);
}

void MeshStore::CopyMaterials(const std::string& source, const std::vector<std::string>& targets)
{
    // The record is copied in its packed form, with no decompression. A source without a payload
    // leaves the targets' own materials in place.
    const auto record = m_database.GetRecord<MaterialRecord>(Key(k_materials, source));
    if (record.payload.empty())
        return;
    for (const std::string& target : targets)
        m_database.PutRecord(Key(k_materials, target), record);
}

void MeshStore::Delete(const std::string& name)
{
    DBBatch batch;
    // Deletion reaches just the families in this list, so a new kind of entry per mesh has to be
    // added there or it outlives its mesh.
    for (const char* family : k_meshEntries)
        batch.DeleteKey(Key(family, name));
    m_database.Write(batch);
}

glm::mat4 MeshStore::GetSetTransform() const { return m_database.GetMat4(Key(k_setTransform), glm::mat4(1)); }

void MeshStore::PutSetTransform(const glm::mat4& transform) { m_database.PutMat4(Key(k_setTransform), transform); }

// A mesh that was never placed gets the identity matrix.
glm::mat4 MeshStore::GetTransform(const std::string& name) const
{
    return m_database.GetMat4(Key(k_transform, name), glm::mat4(1));
}

void MeshStore::PutTransform(const std::string& name, const glm::mat4& transform)
{
    m_database.PutMat4(Key(k_transform, name), transform);
}

std::vector<std::string> MeshStore::GetTags() const { return m_database.GetStringList(Key(k_tags)); }

std::vector<std::string> MeshStore::GetTagsOf(const std::string& name) const
{
    return m_database.GetStringList(Key(k_tagsOfMesh, name));
}

// A tag without a stored opacity counts as fully opaque.
float MeshStore::GetTagOpacity(const std::string& tag) const { return m_database.GetFloat(Key(k_tagOpacity, tag), 1); }

void MeshStore::PutTagOpacity(const std::string& tag, float opacity)
{
    m_database.PutFloat(Key(k_tagOpacity, tag), opacity);
}
