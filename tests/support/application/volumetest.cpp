/*
 * Generates small voxel projects on disk and opens them in the running application for tests to
 * inspect and draw. `Write` fills a raster from a function and stores it block by block at every
 * pyramid level, and the opening methods load the resulting file either directly or through a
 * session. Later calls find the volume through the core rather than through a kept pointer, so
 * they follow restarts and replaced projects. Drawing waits for the octree, and `PixelOf` relies
 * on the camera that the drawing left behind.
 */
#include "support/application/volumetest.h"

#include "configsettings/configmanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/voxeldispatch.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/project.h"
#include "projects/openvolumes.h"
#include "qzapplication.h"
#include "room/roommanager.h"
#include "zrframework/zrcamera/camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
template <class Component>
Component ToComponent(float value)
{
    if constexpr (std::is_integral_v<Component>)
        return Component(std::lround(value * std::numeric_limits<Component>::max()));
    else
        return Component(value);
}

template <class Component>
void Fill(Raster& raster, const TestVolume::Voxels& voxels, int frame)
{
    const glm::ivec3 size = raster.GetSize();
    const int channels = raster.GetChannelCount();
    for (int z = 0; z < size.z; ++z)
    {
        for (int y = 0; y < size.y; ++y)
        {
            Component* component = raster.Row<Component>(y, z);
            for (int x = 0; x < size.x; ++x)
            {
                // Asked once per voxel; the channels lie side by side in the row, and the `vec4`
                // has values for four at most.
                const glm::vec4 value = voxels({x, y, z}, frame);
                for (int channel = 0; channel < channels; ++channel)
                    *component++ = ToComponent<Component>(value[channel]);
            }
        }
    }
}

void WriteLevel(ProjectIO::Project& project, const Raster& level, int depth, int frame)
{
    const int side = 1 << depth;
    const glm::ivec3 blockSize = project.GetBlockSize();
    for (int i = 0; i < side * side * side; ++i)
    {
        // Counts x fastest, then y, then z: at depth 1 the side is 2, and block 5 is cell (1, 0,
        // 1). The level must measure `side` blocks each way for the crops to cover it.
        const glm::ivec3 cell(i % side, i / side % side, i / side / side);
        if (!project.WriteBlock(level.Crop(cell * blockSize, blockSize), frame, ProjectIO::GetNodeAt(cell, depth)))
            throw std::runtime_error(project.GetLastError());
    }
}

VoxelProject& Load(VoxelProject& volume, const fs::path& file)
{
    volume.Init();
    volume.OpenProjectFile(file.c_str(), volume.GetIsAttached());
    // Checked before any frame is loaded, so a file that did not open ends the test with its name.
    if (!volume.IsOpen())
        throw std::runtime_error("Cannot open " + file.string());
    volume.LoadFirstFrame();
    return volume;
}
} // namespace

TestVolume::Voxels TestVolume::Ball(glm::vec3 centre, float radius)
{
    // Measures from the voxel's middle. With centre 16 and radius 10, voxel (25, 16, 16) is about
    // 9.5 away and lit, and (26, 16, 16) is about 10.5 away and dark. The result fills all four
    // channels.
    return [=](glm::ivec3 voxel, int) { return glm::vec4(glm::distance(glm::vec3(voxel) + 0.5f, centre) <= radius); };
}

fs::path TestVolume::Write() const
{
    ProjectIO::DataType component;
    ProjectIO::Channels channels;
    ProjectIO::RasterTypeToDataTypeAndChannel(type, component, channels);

    ProjectIO::Project project = ProjectIO::CreateProject(std::getenv("HOME"), name);
    // The block size is the side of the coarsest level: a size of 32 with height 1 gives blocks of
    // 16, two per side at depth 1 and one at depth 0.
    project.Init(component, channels, size >> pyramidHeight, frameCount, pyramidHeight);
    project.SetVoxelSize(voxelSize);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        Raster level = Raster::ConstructEmpty(type, size);
        DispatchComponentType(component, [&]<class Component>() { Fill<Component>(level, voxels, frame); });
        // Runs from the finest level to the single block at depth 0, halving the raster after each
        // write so that its size matches the next depth.
        for (int depth = pyramidHeight; depth >= 0; --depth, level = level.DownSample2X())
            WriteLevel(project, level, depth, frame);
    }
    project.FinilizeConversion();
    return project.GetPathToQzgFile();
}

VoxelProject& VolumeTest::Open(const fs::path& file)
{
    if (IsInSession())
        return OpenInSession(file);
    // The core must have the new project first, because `Volume()` asks the core for it.
    GetCore().SetProject(new VoxelProject(&GetCore(), false));
    return Load(Volume(), file);
}

VoxelProject& VolumeTest::Attach(const TestVolume& volume)
{
    GetCore().SetAttachedProject(new VoxelProject(&GetCore(), true));
    GetCore().ResetProjectSelection();
    return Load(*GetCore().GetAttachedProject(), volume.Write());
}

bool VolumeTest::IsInSession() { return GetCore().GetMultiplayerClient()->GetState() != MultiplayerClient::Off; }

/// The session names the project first, and each user then opens it from the library; a volume opened only here would
/// close at the next snapshot, which names none.
VoxelProject& VolumeTest::OpenInSession(const fs::path& file)
{
    const auto isOpen = [&] {
        const VoxelProject* volume = BaseProject::ToVoxelProject(GetCore().GetProject());
        // The path is compared too, so that another open volume does not end the wait.
        return volume && volume->IsOpen() && fs::equivalent(volume->GetPathToProjectFile(), file);
    };
    if (!App().OpenProjectByPath(file.string()) || !StepUntil(isOpen))
        throw std::runtime_error("The session did not open " + file.string());
    Volume().LoadFirstFrame();
    return Volume();
}

VoxelProject& VolumeTest::Reopen()
{
    // Copied before the restart, which replaces the application that holds the volume.
    const fs::path file = Volume().GetPathToProjectFile();
    Restart();
    return Open(file);
}

VoxelProject& VolumeTest::Volume()
{
    VoxelProject* volume = BaseProject::ToVoxelProject(GetCore().GetProject());
    // Also reached when the open project is of another kind, since the conversion then gives null.
    if (!volume)
        throw std::logic_error("No volume is open");
    return *volume;
}

void VolumeTest::HideSurroundings()
{
    GetCore().GetRoom()->SetRoomVisibleState(false);
    ConfigManager::SetIntVariable("skyboxID", -1);
    ConfigManager::SetBoolVariable("showBoundingBox", false);
}

Picture VolumeTest::RenderComplete(glm::ivec2 size)
{
    // The octree chooses blocks for the view it last drew, and refines level by level.
    constexpr int k_settledUpdates = 4;
    Step();
    // This picture is thrown away; it tells the octree which view to load blocks for.
    Render(size);

    int settled = 0;
    EXPECT_TRUE(StepUntil([&] {
        const auto isComplete = [](VoxelProject* volume) { return volume->GetOctree()->CanKeyFramingProceed(); };
        // Counts updates in a row in which every open volume is complete, and one that is not sets
        // it back to 0. The fifth in a row ends the wait, so a short pause between two levels does
        // not pass for the end.
        settled = std::ranges::all_of(GetOpenVolumes(*GetCore().GetProjectHost()), isComplete) ? settled + 1 : 0;
        return settled > k_settledUpdates;
    }));
    return Render(size);
}

glm::ivec2 VolumeTest::PixelOf(const glm::vec3& local, const Picture& picture)
{
    const ZR::Camera& camera = *GetCore().GetCamera();
    const glm::vec3 window = glm::project(Volume().GetTransformation()->LocalToWorld(local), camera.GetViewMatrix(),
                                          camera.GetProjectionMatrix(), glm::vec4(0, 0, picture.size));
    // `glm::project` measures y from the bottom edge and pictures from the top: in a picture 240
    // high, 60 becomes 180. The camera is read now, so the picture must be the latest one drawn.
    return {window.x, float(picture.size.y) - window.y};
}
