#pragma once

#include "foundation/meshset/geometry/meshgeometry.h"
#include "foundation/voxels/raster.h"
#include "projectfileio/dbaccessor.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

/// The meshes of one experiment in a project's database. A light value, for any thread.
///
/// It stays with the experiment that was current when it was made. A mesh's records are written together or not at all.
/// Damaged records, and meshes too large for one, throw `std::exception`.
class MeshStore
{
public:
    explicit MeshStore(const ProjectIO::DBAccessor& database);

    /// Every mesh, with its box unless it was stored before boxes were kept.
    std::map<std::string, std::optional<MeshBox>> ListMeshes() const;
    /// In units of 0 to 255.
    std::map<std::string, glm::vec3> ListColors() const;

    std::optional<MeshGeometry> LoadGeometry(const std::string& name) const;
    /// Invalid if there are none.
    Raster LoadMaterials(const std::string& name) const;
    /// Vertices and triangles; zero if that is not recorded.
    glm::ivec2 GetSizes(const std::string& name) const;

    /// An imported mesh. One of the same name is replaced, but leaves it its colour, tags and placement.
    bool StoreNewMesh(const std::string& name, const MeshGeometry& geometry, const Raster& materials = {});
    /// An edited or computed mesh.
    bool StoreGeometry(const std::string& name, const MeshGeometry& geometry, const glm::vec3& color);
    /// Adds the sizes and the box for a mesh that was stored without them.
    void CompleteRecords(const std::string& name, const MeshGeometry& geometry);
    void CopyMaterials(const std::string& source, const std::vector<std::string>& targets);
    void Delete(const std::string& name);

    glm::mat4 GetSetTransform() const;
    void PutSetTransform(const glm::mat4& transform);
    glm::mat4 GetTransform(const std::string& name) const;
    void PutTransform(const std::string& name, const glm::mat4& transform);

    std::vector<std::string> GetTags() const;
    std::vector<std::string> GetTagsOf(const std::string& name) const;
    float GetTagOpacity(const std::string& tag) const;
    void PutTagOpacity(const std::string& tag, float opacity);

private:
    std::string Key(const char* family, const std::string& name = {}) const;
    void AddSummary(ProjectIO::DBBatch& batch, const std::string& name, const MeshGeometry& geometry) const;
    ProjectIO::DBBatch MakeBatch(const std::string& name, const MeshGeometry& geometry) const;

    ProjectIO::DBAccessor m_database;
    std::string m_experiment;
};
