#pragma once

#include "foundation/meshset/geometry/meshgeometry.h"
#include "zrframework/zrgl/zrglname.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class BaseProject;
class GeometryRenderer;
class MeshManager;
class SurfaceMesh;
struct ProjectServices;
struct MeshTag;

namespace ZR
{
class Camera;
class Program;
} // namespace ZR

/// The surface meshes of one open project: where they stand, what cuts them, how they are drawn and picked.
///
/// A vertex v lies in the room at P S M B v, for the project's transformation P, the set's transform S, the mesh's own
/// transform M and the base matrix B. Its set coordinates, in which the cut planes are kept, are B^-1 M B v.
///
/// Frame thread only, but for the operations on announced names. Make it with `std::make_shared`: the project replaces
/// its set at any time, so work that ends later holds `weak_from_this()` and locks that on the frame thread.
class MeshSet : public std::enable_shared_from_this<MeshSet>
{
public:
    using MeshPtr = std::shared_ptr<SurfaceMesh>;

    static constexpr int k_maxCutPlanes = 10;

    /// The project must outlive every use of the set.
    explicit MeshSet(BaseProject& project);

    BaseProject& GetProject() const { return m_project; }
    bool IsAttached() const;

    /// `viewer` is in the project's local coordinates.
    void Update(GeometryRenderer* renderer, const glm::vec3& viewer, float seconds);

    // A mesh is announced, then added, then marked as loaded. Until then its box stands in for it.

    /// These four are for any thread.
    void AddMeshName(const std::string& name);
    void AddMeshBounds(const std::string& name, const MeshBox& box);
    /// The names that are announced and still to arrive.
    std::vector<std::string> GetMeshes() const;
    std::map<std::string, MeshBox> GetMeshBoxes() const;

    /// Gives it the colour, tags and opacity that the mesh manager has for its name.
    void AddMesh(MeshPtr mesh);
    /// `counted` is for a mesh that the project does not hold yet.
    void MarkMeshLoaded(const std::string& name, bool counted);
    void RemoveMesh(const std::string& name);

    /// Announced meshes count.
    bool HasMeshes() const;
    /// In draw order.
    std::vector<MeshPtr> GetMeshListCopy() const { return m_meshes; }
    /// Null if there is none.
    MeshPtr FindMesh(const std::string& name) const;
    void RecomputeOpacities();

    // The meshes made since the last save stay at the end of the list.

    size_t GetModifiedCount() const { return m_modifiedCount; }
    void DecrementModifiedCount();
    /// Counts the meshes whose modified flag is set, and no others.
    void RecountModifiedMeshes();
    /// Drops those meshes.
    void ClearModifiedMeshes();

    // Placement

    const glm::mat4& GetTransform() const { return m_transform; }
    /// Also stores it in the project.
    void SetTransform(const glm::mat4& transform);
    /// Whoever moves the set sets this, and the frame loop then tells the session.
    bool GetTransformChanged() const { return m_isTransformChanged; }
    void SetTransformChanged(bool changed) { m_isTransformChanged = changed; }
    const glm::mat4& GetBaseMatrix() const { return m_baseMatrix; }
    void SetBaseMatrix(const glm::mat4& matrix) { m_baseMatrix = matrix; }
    /// S B
    glm::mat4 GetModelMatrix() const { return m_transform * m_baseMatrix; }
    /// P S B
    glm::mat4 GetWorldTransform() const;
    /// P S M B, with P S as of the last update or draw.
    glm::mat4 GetMeshWorldTransform(const MeshPtr& mesh) const;
    void SaveMeshTransform(const glm::mat4& transform, const std::string& name);
    /// Gives the mesh its own transform M, stores it and tells the session.
    void MoveMesh(SurfaceMesh& mesh, const glm::mat4& transform);
    /// Sends each mesh's own transform to the session, and again when the announced meshes have arrived.
    void ShareMeshTransforms();

    /// `plane` is in the project's local coordinates. An index outside the slots is ignored.
    void SetCutPlane(const glm::vec4& plane, int index);
    void SetCutPlaneCount(int count);

    // Review, in which only the meshes that carry the current tag are shown

    std::shared_ptr<MeshTag> GetCurrentMesh() const { return m_reviewTag; }
    void SetCurrentMesh(std::shared_ptr<MeshTag> tag) { m_reviewTag = std::move(tag); }
    bool IsReviewMode() const { return m_isReviewMode; }
    /// Either way it moves on to the last ungraded tag.
    void SetReviewMode(bool on);
    /// To the first ungraded tag but the current one; false if there is none.
    bool SelectNextUngraded();
    void SetCurrentGrade(int grade);

    // Erasing

    /// Centre and radius in the room. `Update` applies it to the meshes whose edit is pending.
    void SetEditStroke(const glm::vec4& stroke) { m_editStroke = stroke; }
    void ResetEdit(const MeshPtr& mesh);

    // Drawing

    void NonUIRender(ZR::Camera* camera);
    /// The hovered and selected meshes, over whatever has been drawn.
    void DrawHighlighted(ZR::Camera* camera);
    /// The next draw makes every mesh visible.
    void RequestShowAll() { m_isShowAllRequested = true; }

    // Queries

    /// The first mesh that a ray in the room meets, and how far along in lengths of `direction`; else the largest float
    /// and null.
    std::pair<float, MeshPtr> Pick(const glm::vec3& origin, const glm::vec3& direction) const;
    /// Shows only the meshes that touch a box in the project's local coordinates, or all if both corners are zero.
    void ApplyRoiVisibility(const glm::vec3& roiMin, const glm::vec3& roiMax);
    /// In the project's local coordinates. Generous, and it always holds the origin.
    MeshBox GetBoundingBox() const;
    MeshPtr GetHighlightedMesh() const;

private:
    MeshManager& GetManager() const;
    /// What the project lends its features: the session that the set follows and publishes to.
    const ProjectServices& GetServices() const;
    /// Whether a session or a narration decides how the meshes are placed and cut.
    bool IsFollowingSession() const;
    bool HasAnnouncedMeshes() const;
    bool IsUnderReview(const SurfaceMesh& mesh) const;
    bool IsCutAway(const glm::vec3& point) const;

    glm::mat4 ComputeSetToWorld() const;
    void PlaceMeshes();
    /// The project may have moved since the update, and the meshes must not lag behind its volume.
    void KeepUpWithProject();
    void FollowSharedTransforms();
    void ApplyBrush(const MeshPtr& mesh);
    void DrawAnnouncedBoxes(GeometryRenderer* renderer) const;
    void SortForDrawing();
    void SetLighting() const;
    void SetPassUniforms(const ZR::Camera& camera) const;

    BaseProject& m_project;
    ZR::Program* m_meshProgram;
    ZR::Program* m_highlightProgram;
    ZR::Program* m_editProgram;
    ZR::GLBuffer m_editCounter;
    glm::vec4 m_editStroke{0};

    std::vector<MeshPtr> m_meshes;
    std::map<std::string, MeshPtr> m_meshesByName;
    size_t m_modifiedCount = 0;

    mutable std::mutex m_mutex; ///< Guards the next two.
    std::set<std::string> m_announced;
    std::map<std::string, MeshBox> m_boxes;

    glm::mat4 m_baseMatrix{1};
    glm::mat4 m_transform{1};
    glm::mat4 m_setToWorld{1};
    glm::vec3 m_viewer{0};
    bool m_isTransformChanged = false;
    bool m_areTransformsOwed = false;

    std::array<glm::vec4, k_maxCutPlanes> m_planeDirections{};
    std::array<glm::vec4, k_maxCutPlanes> m_planePoints{};
    int m_planeCount = 0;

    std::shared_ptr<MeshTag> m_reviewTag;
    bool m_isReviewMode = false;
    bool m_isShowAllRequested = false;
};
