#include "toolchain/tools/camera/cameraoutputs.h"

#include "aws/s3handler.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cards/cardrecord.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "online/userauthenticator.h"
#include "projects/voxelproject/voxelproject.h"
#include "room/roommanager.h"
#include "taskmanager/taskmanager.h"
#include "toolchain/hands.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrmemoryfile.h"
#include "zrframework/zrlog.h"

#include <chrono>
#include <thread>

namespace CameraOutputs
{
std::string SaveCapturePng(Core& core, const Raster& picture)
{
    const VoxelProject* project = core.GetCurrentProject();
    const std::string path = CardManager::MakePicturePath(project ? project->GetProjectName() : "");
    WritePngFile(picture, path, ZR::Location::UserPictures);
    return path;
}

namespace
{
constexpr std::chrono::milliseconds k_fileWaitStep{100};
constexpr int k_fileWaitSteps = 300;

/// Waits, on a worker, for a picture that is written in the background.
bool WaitForPicture(const std::string& path)
{
    for (int step = 0; step < k_fileWaitSteps; ++step)
    {
        if (ZR::FileSystem::IsNonEmptyFile(path, ZR::Location::UserPictures))
            return true;
        std::this_thread::sleep_for(k_fileWaitStep);
    }
    return false;
}

/// The user's admin id if there is one, the account and the picture's name, "/" between them. A picture of a
/// project is named after it: "project_time.png".
std::string StorageKey(const std::string& admin, const std::string& account, std::string path)
{
    if (const size_t separator = path.find('/'); separator != std::string::npos)
        path[separator] = '_';
    return (admin.empty() ? "" : admin + "/") + account + "/" + path;
}
} // namespace

std::string SaveCaptureCard(Core& core, const CardRecord& card, const Raster& picture)
{
    const std::string path =
        core.GetCurrentProject() ? core.GetCardManager()->SaveCard(card, picture) : SaveCapturePng(core, picture);
    TaskManager::GetInstance().PushTask([&core, path] { UploadCapture(core, path); });
    return path;
}

void UploadCapture(Core& core, const std::string& path)
{
    UserAuthenticator* account = core.GetUserAuthenticator();
    S3Handler* storage = core.GetS3Handler();
    if (!account || !storage || !account->IsLoggedIn() || !core.GetVRSelector()->GetAutoBindSteamVR())
        return;
    if (!WaitForPicture(path))
    {
        QZWARNING("The picture %s was not uploaded: it was never written.", path.c_str());
        return;
    }
    storage->AddUploadTask(ZR::FileSystem::GetAbsolutePath(path, ZR::Location::UserPictures),
                           StorageKey(account->GetAdminID(), storage->GetAccountID(), path));
}

void ShowCaptureOnTV(Core& core, const Raster& picture)
{
    core.GetRoom()->DisplayRaster(picture);
    const std::vector<uint8_t> png = Raster2PNG(picture);
    core.GetMultiplayerClient()->UpdateSupplementalImage(
        "TVImage.png", ZR::FileHandle(new ZR::MemoryFile(png.data(), png.size()), ""));
}

void DrawFrustum(Core& core, const glm::mat4& pose, const glm::mat4& inverseProjection,
                 const std::array<glm::vec3, 8>& corners)
{
    GeometryRenderer& geometry = *core.GetGeometryRenderer();
    const auto drawLine = [&](std::initializer_list<int> indices) {
        for (const int index : indices)
        {
            const glm::vec4 corner = inverseProjection * glm::vec4(corners[index], 1);
            geometry.AddVertex(pose * (corner / corner.w), 0.001f, Hands::GetColor("AccentSolid"));
        }
        geometry.CommitLines();
    };

    drawLine({0, 1, 3, 2, 0});
    for (int corner = 0; corner < 4; ++corner)
        drawLine({corner, corner + 4});
}
} // namespace CameraOutputs
