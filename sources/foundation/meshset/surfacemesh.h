#pragma once

#include "foundation/meshset/geometry/meshgeometry.h"
#include "zrframework/zrscene/zrmesh.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class MeshStore;
class Raster;
struct MarchingCubesMesh;

namespace ZR
{
class Texture;
}

/// A label that any number of meshes share, and what the review has made of it.
struct MeshTag
{
    enum Grade : int32_t
    {
        Unreviewed,
        Good,
        Bad
    };

    std::string name;
    Grade grade = Unreviewed;
    float reviewTime = 0; ///< Seconds.
};

/// One triangle mesh of a project: its geometry, its material, a tree for picking, and how it is shown.
///
/// It is filled in main memory, on any one thread, and then uploaded, which normally frees that copy. From the upload
/// on it must be drawn, edited and destroyed on the frame thread; between `ReadBackFromGpu` and the next `Upload` a
/// worker may change and save its geometry.
class SurfaceMesh : public ZR::IMesh
{
public:
    using Tags = std::vector<std::shared_ptr<MeshTag>>;

    /// Where `Draw` binds the material texture.
    static constexpr int k_materialUnit = 10;

    /// An empty mesh that the project does not hold yet, and so counts as modified.
    explicit SurfaceMesh(std::string name);
    /// A mesh as the project holds it, ready to be picked.
    SurfaceMesh(MeshGeometry geometry, std::string name);
    ~SurfaceMesh() override;

    const std::string& GetName() const { return m_name; }

    // Geometry

    /// Takes over vertices, indices and box. Follow it with `BuildCollisionMesh`.
    void SetGeometry(MeshGeometry geometry);
    /// Takes a surface made from a volume, and builds the collision mesh unless `cancel` is set.
    void SetFromPolygonisation(const MarchingCubesMesh& surface, const std::atomic<bool>& cancel);
    /// Without vertices and indices unless `HasCpuData`.
    const MeshGeometry& GetGeometry() const { return m_geometry; }
    bool HasCpuData() const { return !m_geometry.vertices.empty(); }
    /// Counts, stride and bounds stay.
    MeshGeometry TakeCpuData();
    void FreeCpuData() { TakeCpuData(); }

    int GetVertexCount() const { return m_vertexCount; }
    int GetIndexCount() const { return m_indexCount; }
    int GetStride() const { return m_stride; }
    bool HasColors() const { return VertexLayout::HasColors(GetStride()); }
    bool HasTexture() const { return VertexLayout::HasTexture(GetStride()) && m_texture; }
    bool HasShortIndices() const { return m_buffers.GetIndexSize() == sizeof(uint16_t); }
    const MeshBox& GetVertexBounds() const { return m_geometry.box; }

    /// Writes the main-memory geometry, after moving it by `transform`. `color` is in units of 0 to 255. A failure is
    /// logged, and leaves the project as it was.
    bool SaveToProject(MeshStore store, const glm::vec3& color, const glm::mat4& transform = glm::mat4(1));

    // The graphics card

    void Upload(bool freeCpuData, bool instanced = false) override;
    void Draw(const ZR::Program* program) override;
    Kind GetMeshKind() const override { return Solid; }

    /// A slice of the raster for each material. With an invalid raster the mesh is drawn without a texture.
    void CreateMaterialTexture(const Raster& layers);
    void CopyMaterialFrom(const std::shared_ptr<SurfaceMesh>& other);

    // Erasing with a brush

    /// Paints the vertices inside `stroke` (centre and radius in mesh coordinates); a negative radius takes the paint
    /// off them, and `reset` off all. `counterBuffer` is scratch space.
    void ApplyEdit(const ZR::Program* program, const glm::vec4& stroke, uint32_t counterBuffer, bool reset);
    int GetPaintedVertexCount() const { return m_paintedVertexCount; }
    /// With `plainVertices` the copy has only positions, normals and tags; it is for reading, never for saving.
    void ReadBackFromGpu(bool plainVertices = false);
    /// From the main-memory copy, which must be whole.
    void RemovePaintedVertices();

    // Queries, in mesh coordinates. Without a collision mesh nothing is hit.

    /// From the main-memory copy, in place of any earlier one.
    void BuildCollisionMesh();
    /// The picking structure of some geometry, built on any thread to be installed by `ReplaceGeometry`.
    static std::unique_ptr<ZR::CollisionMesh> MakeCollisionMesh(const MeshGeometry& geometry);
    /// Takes over geometry without painted vertices and its picking structure; upload it next.
    void ReplaceGeometry(MeshGeometry geometry, std::unique_ptr<ZR::CollisionMesh> collisionMesh);
    void RebuildCollisionMesh() { BuildCollisionMesh(); }
    ZR::CollisionMesh* GetCollisionMesh() override { return m_collisionMesh.get(); }
    /// For work that outlives a rebuild of the structure or the mesh itself.
    std::shared_ptr<const ZR::CollisionMesh> ShareCollisionMesh() const { return m_collisionMesh; }
    /// In lengths of `direction`; the largest float for a miss.
    float Raycast(const glm::vec3& origin, const glm::vec3& direction) const;
    bool IsOutsideBox(const glm::vec3& corner, const glm::vec3& oppositeCorner) const;

    // Placement

    const glm::mat4& GetTransform() const { return m_transform; }
    void SetTransform(const glm::mat4& transform) { m_transform = transform; }
    /// Refreshes the three values below. `viewer` is in mesh coordinates, and the distances are squared.
    void UpdateViewMetrics(const glm::vec3& viewer, const glm::mat4& toWorld);
    const MeshBox& GetWorldBounds() const { return m_worldBounds; }
    float GetViewerDistanceToCentre() const { return m_distanceToCentre; }
    float GetViewerDistanceToBox() const { return m_distanceToBox; }

    // Appearance and state

    /// Components are 0 to 1.
    const glm::vec3& GetColor() const { return m_color; }
    void SetColor(const glm::vec3& color) { m_color = color; }
    float GetOpacity() const { return m_opacity; }
    void SetOpacity(float opacity) { m_opacity = opacity; }
    const std::vector<std::string>& GetTagNames() const { return m_tagNames; }
    void SetTagNames(std::vector<std::string> names) { m_tagNames = std::move(names); }
    /// A tag that the project does not list is null here.
    const Tags& GetTags() const { return m_tags; }
    void SetTags(Tags tags) { m_tags = std::move(tags); }

    bool IsVisible() const { return m_isVisible; }
    void SetVisible(bool visible) { m_isVisible = visible; }
    bool IsHighlighted() const { return m_isHighlighted; }
    void SetHighlighted(bool highlighted) { m_isHighlighted = highlighted; }
    /// Whether the mesh set applies its brush to this mesh at the next update.
    bool IsEditPending() const { return m_isEditPending; }
    void SetEditPending(bool pending) { m_isEditPending = pending; }
    /// Whether it differs from what the project holds.
    bool IsModified() const { return m_isModified; }
    void SetModified(bool modified) { m_isModified = modified; }
    /// Every vertex is in main memory, not only the first words of each.
    bool HasWholeCpuData() const;

private:
    std::string m_name;
    MeshGeometry m_geometry;
    int m_vertexCount = 0;
    int m_indexCount = 0;
    int m_stride = VertexLayout::k_plainStride;
    int m_paintedVertexCount = 0;
    std::shared_ptr<ZR::CollisionMesh> m_collisionMesh;

    ZR::MeshBuffers m_buffers;
    std::shared_ptr<ZR::Texture> m_texture;
    int m_layerCount = 0;

    glm::mat4 m_transform{1};
    MeshBox m_worldBounds;
    float m_distanceToCentre = 0;
    float m_distanceToBox = 0;

    glm::vec3 m_color{0.8f};
    float m_opacity = 1;
    std::vector<std::string> m_tagNames;
    Tags m_tags;
    bool m_isVisible = true;
    bool m_isHighlighted = false;
    bool m_isEditPending = false;
    bool m_isModified = false;
};
