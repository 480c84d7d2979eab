#include "portrait.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "projectfileio/project.h"
#include "projectfileio/projectimplinterface.h"
#include "projects/voxelproject/voxelproject.h"
#include "qzapplication.h"
#include "room/roommanager.h"
#include "zrframework/zrcamera/camera.h"

#include <thread>
#include <utility>

namespace
{
constexpr float k_fovDegrees = 60;
/// The share of the picture's width or height that the volume's near face takes.
constexpr float k_fill = 0.98f;
/// Refinement goes level by level, so that nothing may be missing for an update or two on the way.
constexpr int k_settledUpdates = 4;
constexpr std::chrono::milliseconds k_pollInterval(2);
/// No block is needed twice, and memory that is used again is much quicker than fresh pages.
constexpr size_t k_cacheBytes = 128 << 20;
} // namespace

Portrait::Portrait(qzApplication& app, const fs::path& project, glm::ivec2 size)
    : m_app(app), m_volume(new VoxelProject(&app.GetCore(), false)), m_size(size)
{
    app.GetCore().SetProject(m_volume);
    HideSurroundings();

    m_volume->Init();
    m_volume->OpenProjectFile(project.c_str(), false);
    if (!m_volume->IsOpen())
        throw std::runtime_error(project.string() + " cannot be opened");
    m_volume->GetProjectFile().SetMaxCacheSize(k_cacheBytes);

    // The first update puts the camera in its place. The first picture, of no blocks, shows the octree the view.
    app.Update(0);
    FaceViewer();
    Render();
    m_volume->LoadFirstFrame();
}

void Portrait::HideSurroundings()
{
    RoomManager& room = *m_app.GetCore().GetRoom();
    room.SetRoomVisibleState(false);
    room.KeepFloorAndTV(false);
    room.SetTableSeating(0);
    ConfigManager::SetIntVariable("skyboxID", -1);
    for (const char* overlay : {"showBoundingBox", "showSubBoundBoxs", "showCitation", "renderScaleBar"})
        ConfigManager::SetBoolVariable(overlay, false);
}

void Portrait::FaceViewer()
{
    ITransformation& placement = *m_volume->GetTransformation();
    const glm::vec3 half = placement.GetBounds().second * placement.GetCorrection() * placement.GetScale();
    const float aspect = float(m_size.x) / float(m_size.y);
    const float toNearFace = std::max(half.x / aspect, half.y) / (k_fill * std::tan(glm::radians(k_fovDegrees) / 2));

    ZR::Camera& camera = *m_app.GetCore().GetCamera();
    camera.UpdateView();
    const float distance = half.z + std::max(toNearFace, 2 * camera.GetNearClip());
    placement.SetRotation(glm::mat3(camera.GetWorldMatrix()));
    placement.SetPosition(camera.GetPosition() + distance * camera.GetDirection());
}

void Portrait::WaitForBlocks()
{
    // Blocks that video memory cannot hold stay missing for good.
    int missing = -1;
    for (int settled = 0; settled < k_settledUpdates && m_volume->GetFrameCount() > 0;)
    {
        m_app.Update(0);
        const OctreeDriver& octree = *m_volume->GetOctree();
        settled = octree.CanKeyFramingProceed() ? settled + 1 : 0;

        // While blocks come in, the next update finds more; when none did, the readers get a moment.
        const int previouslyMissing = std::exchange(missing, octree.GetCountOfMissingBlock());
        if (settled == 0 && missing == previouslyMissing)
            std::this_thread::sleep_for(k_pollInterval);
    }

    // Such blocks would be drawn as empty, and the picture pass for the volume.
    if (m_volume->GetProjectFile().GetImplementation()->HasDamagedBlocks())
        throw std::runtime_error(m_volume->GetProjectFile().GetPathToQzgFile().string() +
                                 " has blocks that cannot be read, so a picture of it would be wrong");
}

Raster Portrait::Render() { return m_app.OffScreenRender(m_size, false, k_fovDegrees); }
