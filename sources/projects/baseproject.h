#pragma once

#include "projects/features/projectfeatureregistry.h"
#include "projects/transformation/itransformation.h"
#include "zrframework/zrevents/eventmanager.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Core;
class CountProofreader;
class CountingPointManager;
class CutPlaneManager;
class DVIDGrabber;
class DecoratorToolManager;
class DenseVoxelRenderer;
class DrawingManager;
class GeometryDoubleBuffer;
class GeometryRenderer;
class HeadSlabManager;
class LabelManager;
class MeasuringToolManager;
class MeshManager;
class MeshReviewPointManager;
class MeshSet;
class MeshSetProject;
class OctreeDriver;
class OnionTrackingManager;
class PDBManager;
class PointTraceManager;
class ProjectHost;
class ROIManager;
class RayCaster;
class RenderSchemes;
class SWCManager;
class SparseVoxelProject;
class VoxelProject;

namespace ProjectIO
{
class Project;
}

namespace VoiceCmd
{
class GrammarRule;
struct VoiceCommandEvent;
} // namespace VoiceCmd

namespace ZR
{
class Camera;
}

/// A data set as it stands in the room: its placement, its features (annotation managers and helpers of the volume, see
/// `ProjectFeatureRegistry`) and the geometry that they draw.
///
/// Frame thread only. The getters lend features that live as long as the project. Without a host a project has no
/// features and only holds values; it must not be updated or drawn.
class BaseProject : public ZR::EventReceiver<VoiceCmd::VoiceCommandEvent>
{
public:
    enum Type : int32_t
    {
        Voxel = 1
    };

    /// The host lends the project what it asks of the application, for longer than the project lives.
    BaseProject(ProjectHost* host, bool isAttached);
    ~BaseProject() override;

    /// Null for null, and for a project of another kind.
    static VoxelProject* ToVoxelProject(BaseProject* project);
    static SparseVoxelProject* ToSparseVoxelProject(BaseProject* project);

    virtual Type GetType() = 0;
    /// Draws into the bound framebuffer, after the rest of the scene has filled its depth texture.
    virtual void OnNonUIRender(int depthTexture, bool multisampled, ZR::Camera* camera) = 0;
    virtual void Update(float seconds);

    /// Planes are in local coordinates; a point stays where dot(plane, (point, 1)) >= 0.
    virtual void SetCutPlaneObject(const glm::vec4& plane, bool share = false);
    virtual void SetSlab(const glm::vec4& first, const glm::vec4& second, bool share = false);
    virtual void ResetCutPlaneObject() {}
    virtual void NextCutplaneObject() {}
    virtual void PreviousCutplaneObject() {}

    /// Loads tracings, structures and meshes again, after something else has changed them in the database.
    virtual void ReinjectDB() {}
    virtual std::string GetProjectUnit() const { return {}; }
    /// Tells the session how the project looks.
    virtual void ShareProjectSettings() {}

    std::string GetProjectName() const { return m_projectName; }
    void SetProjectName(std::string name) { m_projectName = std::move(name); }
    /// Whether this is the second volume, shown beside the loaded project.
    bool GetIsAttached() const { return m_isAttached; }

    // Features

#ifndef SWIG
    /// The project's feature of class T; null without a host, or if T has no row in the registry.
    template <class T>
    T* GetFeature() const
    {
        const int slot = ProjectFeatureRegistry::SlotOf<T>();
        return slot >= 0 && size_t(slot) < m_features.size() ? static_cast<T*>(m_features[size_t(slot)].get())
                                                             : nullptr;
    }
#endif

    CountProofreader* GetCountProofreader() const;
    CountingPointManager* GetCountingPointManager() const;
    CutPlaneManager* GetCutPlaneManager() const;
    DVIDGrabber* GetDVIDGrabber() const;
    DecoratorToolManager* GetDecoratorToolManager() const;
    DrawingManager* GetDrawingManager() const;
    LabelManager* GetLabelManager() const;
    MeasuringToolManager* GetMeasuringToolManager() const;
    MeshManager* GetMeshManager() const;
    MeshReviewPointManager* GetMeshReviewPointManager() const;
    OnionTrackingManager* GetOnionTrackingManager() const;
    PDBManager* GetPDBManager() const;
    PointTraceManager* GetPointTraceManager() const;
    ROIManager* GetROIManager() const;
    RayCaster* GetRayCaster() const;
    SWCManager* GetSWCManager() const;
    HeadSlabManager* GetSlabManager() const;

    /// Takes this frame's geometry, in local coordinates. It is another renderer after most updates.
    GeometryRenderer* GetGrFront() const;

#ifndef SWIG
    // The volume that the features annotate and clip. A project that shows none has none of it: it is not open, has
    // no file, octree, renderers or surfaces, no frames, and no current frame (-1).

    virtual bool IsOpen() const;
    virtual ProjectIO::Project GetProjectFile() const;
    virtual OctreeDriver* GetOctree() const;
    virtual RenderSchemes* GetRenderSchemes() const;
    virtual std::weak_ptr<DenseVoxelRenderer> GetDVR() const;
    /// The surfaces of the volume's masks; replaced by each opening.
    virtual std::shared_ptr<MeshSet> GetMeshSetPtr() const;
    virtual int GetFrameCount() const;
    /// -1 until a frame is loaded.
    virtual int GetCurrentFrameId() const;
#endif

    // Placement

    ITransformation* GetTransformation() const { return m_transformation.get(); }
    /// Whoever moves the project sets this, and the frame loop then tells the session.
    bool GetIsTransformationDirty() const { return m_isTransformationDirty; }
    void SetIsTransformationDirty(bool dirty) { m_isTransformationDirty = dirty; }
    /// Whether tools move the selected mesh in place of the project.
    bool GetMoveMeshOnly() const { return m_moveMeshOnly; }
    void SetMoveMeshOnly(bool meshOnly) { m_moveMeshOnly = meshOnly; }

    /// To the default placement if one was given, and otherwise one unit large in front of the user.
    void ResetPositionInRoom();
    void SetProjectDefaultPosition(const glm::vec3& position);
    void SetProjectDefaultRotation(const glm::quat& rotation);
    void SetProjectDefaultScale(float scale);
    /// Only x counts.
    void SetProjectDefaultScale(const glm::vec3& scale);
    void SetTransformationTestDVR() {}

    /// A steady turn about an axis of the room.
    void SetRotateX(bool rotate) { m_rotates.x = rotate; }
    void SetRotateY(bool rotate) { m_rotates.y = rotate; }
    void SetRotateZ(bool rotate) { m_rotates.z = rotate; }
    bool GetRotateZ() const { return m_rotates.z; }

    // Markers

    /// Switching the box off does not interrupt a fade.
    void SetBoundingBoxEnabled(bool enabled, glm::ivec4 color = glm::ivec4(76, 157, 189, 100));
    /// Shows the box and fades it out in five seconds.
    void FadeBoundingBox();
    void StopFadingBoundingBox();

    /// Marks a viewpoint in the room. It fades with the box, so call `FadeBoundingBox` first.
    void SetFrustum(const glm::vec3& position, const glm::mat4& transform);
    void RenderFrustum();
    /// The inverse of the projection whose frustum the marker shows.
    glm::mat4 GetProjection() const;

    void ToggleRoom();

#ifndef SWIG
    Core* GetCore() const { return m_core; }
    /// What the project lends its features; null without a host.
    const ProjectServices* GetServices() const { return m_services ? &*m_services : nullptr; }
#endif

protected:
    void EventReceiver_OnEvent(const VoiceCmd::VoiceCommandEvent& event) override;

    virtual VoxelProject* ToVoxelProject() { return nullptr; }
    virtual SparseVoxelProject* ToSparseVoxelProject() { return nullptr; }
    virtual MeshSetProject* ToMeshSetProject() { return nullptr; }

    /// Returns when no worker draws for the project, and none will again. A derived destructor begins with this.
    void StopBackgroundDrawing();

    /// Each feature's step, in the order of the registry. A feature that cannot load is logged, and left as it was.
    void LoadFeatures(const ProjectIO::DBAccessor& database);
    void UnloadFeatures();
    void DrawFeatures(const ZR::Camera& camera);
    /// Last made, first destroyed; after this the getters return null. A derived destructor calls it while what the
    /// features save through is still there.
    void DestroyFeatures();

    /// Null without a host; both are lent for longer than the project lives.
    std::optional<ProjectServices> m_services;
    Core* m_core = nullptr;
    std::unique_ptr<ITransformation> m_transformation; ///< The derived project creates it.
    int m_fadeTimeMs = 0;

private:
    enum class BoxState
    {
        Hidden,
        Shown,
        Fading
    };

    void CreateFeatures();
    /// Lets "annotation" and "room" be said while the volume viewer is open.
    void RegisterVoiceCommands();
    void UpdateFeatures(float seconds);
    void DrawInBackground(GeometryRenderer* renderer);
    void Spin(float seconds);
    void DrawBoundingBox();

    std::vector<std::unique_ptr<ProjectFeature>> m_features; ///< By their slot in the registry.
    std::string m_projectName;
    bool m_isAttached;
    std::unique_ptr<GeometryDoubleBuffer> m_geometry;
    std::shared_ptr<VoiceCmd::GrammarRule> m_vcmdGrammarRule;

    bool m_isTransformationDirty = false;
    bool m_moveMeshOnly = false;
    glm::bvec3 m_rotates{false};
    bool m_hasDefaultPlacement = false;
    glm::vec3 m_defaultPosition{0};
    glm::quat m_defaultRotation{1, 0, 0, 0};
    glm::vec3 m_defaultScale{1};

    BoxState m_boxState = BoxState::Hidden;
    glm::ivec4 m_boundingBoxColor{76, 157, 189, 100};
    bool m_showFrustum = false;
    glm::mat4 m_frustumPose{1};
};
