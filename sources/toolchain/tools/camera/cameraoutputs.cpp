/*
 * Carries out what the camera tool decides to do with a picture: save it, upload it, or show it in
 * the room, and draws the frustum while aiming. Saving returns the path at once, and the upload
 * runs as a separate task that is given this path.
 */
#include "toolchain/tools/camera/cameraoutputs.h"

#include "application/useruploads.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cards/cardrecord.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/voxelproject/voxelproject.h"
#include "room/roommanager.h"
#include "taskmanager/taskmanager.h"
#include "toolchain/hands.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrmemoryfile.h"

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
/// A picture of a project is named after it: "project_time.png".
std::string StorageName(std::string path)
{
    // Only the first separator is replaced: "Heart/1015.png" becomes "Heart_1015.png", and a path
    // without a folder stays as it is.
    if (const size_t separator = path.find('/'); separator != std::string::npos)
        path[separator] = '_';
    return path;
}
} // namespace

std::string SaveCaptureCard(Core& core, const CardRecord& card, const Raster& picture)
{
    const std::string path =
        core.GetCurrentProject() ? core.GetCardManager()->SaveCard(card, picture) : SaveCapturePng(core, picture);
    // The path is copied into the task, which may run after this function has returned; core is
    // held by reference and must outlive the task.
    TaskManager::GetInstance().PushTask([&core, path] { UploadCapture(core, path); });
    return path;
}

void UploadCapture(Core& core, const std::string& path)
{
    UserUploads::Upload(core.GetUploadServices(), path, ZR::Location::UserPictures, StorageName(path));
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
            // Undoes the projection: the division by w turns the homogeneous result into a point
            // in view space, which the pose then places in the world. With the camera tool's lens
            // and GLM's default depth range, (1, 1, -1) becomes about (0.065, 0.040, -0.07).
            const glm::vec4 corner = inverseProjection * glm::vec4(corners[index], 1);
            geometry.AddVertex(pose * (corner / corner.w), 0.001f, Hands::GetColor("AccentSolid"));
        }
        geometry.CommitLines();
    };

    // The corners come in the order of a Z, so 0, 1, 3, 2 walks round the face, where 0, 1, 2, 3
    // would cross it.
    drawLine({0, 1, 3, 2, 0});
    // Joins the faces by the edges 0-4, 1-5, 2-6 and 3-7; the opposite face gets no outline.
    for (int corner = 0; corner < 4; ++corner)
        drawLine({corner, corner + 4});
}
} // namespace CameraOutputs
