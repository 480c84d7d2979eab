#pragma once

#include "foundation/dvid/service/dvidslice.h"
#include "projects/features/projectfeature.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrgl/zrglname.h"

#include <array>
#include <memory>
#include <stop_token>

class BaseProject;
class DVIDImageService;

namespace ZR
{
class Camera;
class Program;
} // namespace ZR

/// Shows, inside a project's volume, one plane of the image that a DVID server holds. Frame thread only; planes are
/// fetched in the background, and neither a fetch nor its result outlives the grabber. As a feature of its project it
/// opens with the project, takes in planes each frame and draws in the scene.
class DVIDGrabber : public ProjectFeature
{
public:
    static std::unique_ptr<DVIDGrabber> Create();
    /// Abandons a fetch that is under way.
    ~DVIDGrabber();

    /// Connects if the current experiment names a server, a node or a data instance, and otherwise disconnects.
    void Open(const ProjectIO::DBAccessor& database);
    bool IsConfigured() const { return m_service != nullptr; }

    /// Replaces a request that is still waiting. The old plane stays until the new one is there, and if that fails.
    void RequestSlice(const DVIDSlice& slice);
    void MoveAlongNormal(int steps);
    glm::vec3 GetSliceNormal() const { return m_slice.normal; }
    /// The plane shown now; all zero until one has arrived.
    const DVIDSlice& GetSlice() const { return m_slice; }

    /// Takes in the planes that have arrived.
    void Update(float seconds);
    /// In the project's local space.
    void Draw(const ZR::Camera& camera, const BaseProject& project);

    /// Whether the plane is drawn.
    bool GetIsDirty() const { return m_isDirty; }
    void SetIsDirty(bool isDirty) { m_isDirty = isDirty; }
    /// Whether the plane has stopped following the hand.
    bool GetIsPinned() const { return m_isPinned; }
    void SetIsPinned(bool isPinned) { m_isPinned = isPinned; }

private:
    DVIDGrabber() = default;

    void Attach(const ProjectServices& services) override;
    void Update(const FeatureFrame& frame) override;
    void Draw(const ZR::Camera& camera) override;
    void Load(const ProjectIO::DBAccessor& database) override;

    void UpdateSliceMesh();
    void UploadSliceImage(const uint8_t* samples, int width, int height);

    const BaseProject* m_project = nullptr;
    DVIDSlice m_slice;
    /// Three corners of the plane; the geometry stage adds the fourth.
    std::array<glm::vec3, 3> m_corners{};
    ZR::GLTexture m_texture;
    ZR::Program* m_program = nullptr;
    std::shared_ptr<const DVIDImageService> m_service;
    bool m_isDirty = false;
    bool m_isPinned = false;
    std::stop_source m_closing;
    TaskManager m_taskPool{1};
};
