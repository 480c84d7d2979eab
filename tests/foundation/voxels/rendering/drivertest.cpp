/*
 * Builds small volumes in memory, stores them as multi-resolution projects in a temporary folder
 * and draws them with an octree driver, so that tests can check pixels and measurements. Opening
 * from rasters writes a block pyramid for each frame, then passes the finished project to the
 * other overload, which connects placement, schemes, renderer, host and camera to a new driver.
 * The driver is handed pointers to the fixture's members, so teardown releases it before the
 * project and the folder.
 */
#include "foundation/voxels/rendering/drivertest.h"

#include "configsettings/configmanager.h"
#include "foundation/voxels/voxeldispatch.h"

namespace
{
// Goes from the finest depth to the root, halving the raster after each one, so that a level
// always measures block size times 2^depth. A 32-voxel side with height 1 gives eight blocks of
// 16, then one block of 16 for the whole volume.
void WritePyramid(ProjectIO::Project& project, Raster level, int frame)
{
    const glm::ivec3 blockSize = project.GetBlockSize();
    for (int depth = project.GetPyramidHeight(); depth >= 0; --depth)
    {
        const int side = 1 << depth;
        for (int i = 0; i < side * side * side; ++i)
        {
            // x runs fastest, then y, then z: with side 2, i = 5 becomes cell (1, 0, 1).
            const glm::ivec3 cell(i % side, i / side % side, i / side / side);
            const Raster block = level.Crop(cell * blockSize, blockSize);
            const auto bytes = std::span(block.GetData(), block.GetDataSize());
            if (cell.z == side - 1 || std::ranges::any_of(bytes, std::identity()))
                project.AddBlock(block, frame, ProjectIO::GetNodeAt(cell, depth), {}, false);
        }
        if (depth > 0)
            level = level.DownSample2X();
    }
}
} // namespace

Raster MakeVolume(Raster::DataType type, glm::ivec3 size, const VoxelFunction& voxel)
{
    Raster volume = Raster::ConstructEmpty(type, size);
    const int channels = volume.GetChannelCount();
    DispatchComponentType(volume.GetComponentType(), [&]<class T>() {
        // One counter covers y and z: with size.y = 32, row 40 is y = 8 in slice z = 1.
        for (int row = 0; row < size.y * size.z; ++row)
        {
            T* components = volume.Row<T>(row % size.y, row / size.y);
            for (int x = 0; x < size.x; ++x)
            {
                const glm::vec4 value = voxel({x, row % size.y, row / size.y});
                for (int channel = 0; channel < channels; ++channel)
                    *components++ = T(value[channel]);
            }
        }
    });
    return volume;
}

DriverTest::DriverTest() : m_folder(fs::temp_directory_path() / fs::unique_path())
{
    fs::create_directories(m_folder);
    // GoogleTest makes a new fixture for each test, so settings changed by one test are undone
    // here before the next.
    ConfigManager::ResetConfig();
    RenderSchemes::OpenSchemeFile("shaders/RenderSchemes.xml");
}

DriverTest::~DriverTest()
{
    m_driver.reset();
    m_project = {};
    ZR::SetVideoMemoryAllowance(0);
    fs::remove_all(m_folder);
}

void DriverTest::Open(const std::vector<Raster>& frames, int pyramidHeight)
{
    const Raster& first = frames.front();
    // The running number keeps project names apart when a test opens several in the same folder.
    ProjectIO::Project project = ProjectIO::CreateProject(m_folder, "volume" + std::to_string(m_projectCount++));
    // The block size comes from the first raster shifted down by the height, so every frame must
    // share its size and type.
    project.Init(first.GetComponentType(), ProjectIO::Channels(first.GetChannelCount()),
                 first.GetSize() >> pyramidHeight, int(frames.size()), pyramidHeight);
    for (size_t frame = 0; frame < frames.size(); ++frame)
        WritePyramid(project, frames[frame], int(frame));
    project.FinilizeConversion();
    Open(project);
}

void DriverTest::Open(const ProjectIO::Project& project)
{
    // Replaces an earlier driver first, while the project, schemes and renderer it was given still
    // exist.
    m_driver = std::make_unique<OctreeDriver>();
    m_project = project;
    // A failed ASSERT leaves only this method; the calling test goes on with a driver that was
    // never initialised.
    ASSERT_EQ(m_project.GetStatus(), ProjectIO::PS_VALID);

    const glm::vec3 half = glm::vec3(m_project.GetProjectDimensionsInUnitVoxels()) * 0.5f;
    // Centres object coordinates on the volume: a side of 32 runs from -16 to 16, and voxel i has
    // its centre at i - 15.5.
    m_placement.SetBounds({-half, half});
    m_placement.FitToBounds();

    const bool hasChannels = m_project.GetChannelCount() > 1;
    m_schemes = std::make_unique<RenderSchemes>();
    Render().EnableOption("COLORRGB", hasChannels, false);
    m_renderer = std::make_unique<DenseVoxelRenderer>();
    m_renderer->Build(100, 100);
    m_renderer->SetFoveated(false);
    if (!hasChannels)
        m_renderer->SetColorMatrix({glm::vec4(1), {}, {}, {}});

    auto host = std::make_unique<Host>();
    // The driver takes ownership below, so this pointer is good only as long as the driver lives.
    m_host = host.get();
    m_driver->InitWithHost(m_project, &m_placement, m_schemes.get(), m_renderer.get(), std::move(host));

    BeginPicture(m_size);
    m_camera = MakeCamera({0, -1.6f, 1.2f}, {0, 0, 1.2f});
    m_camera.SetPixelsPerRadian(float(m_size.y) * 0.95492965f);
}

void DriverTest::Restart()
{
    // The path has to be read before the project is cleared.
    const fs::path path = m_project.GetPathToQzgFile();
    m_driver.reset();
    m_project = {};
    Open(ProjectIO::OpenProject(path));
}

Picture DriverTest::DrawFrame(const std::function<void()>& scene)
{
    m_driver->Update();
    BeginPicture(m_size);
    if (scene)
        scene();
    m_driver->Draw(m_target.m_depthTexture->GetName(), false, &m_camera);
    m_driver->OnDrawFinish();
    return ReadPicture();
}

Picture DriverTest::DrawSettled()
{
    // Each level is asked for only once the one above it is there.
    DrawFrame();
    // Three ready answers in a row are needed, and one refusal starts the count again. The cap on
    // tries turns a stall into a failed expectation instead of an endless loop.
    for (int calm = 0, tries = 0; calm < 3 && tries < 5000; ++tries)
    {
        m_driver->Update();
        m_project.Wait();
        calm = m_driver->CanKeyFramingProceed() ? calm + 1 : 0;
    }
    EXPECT_TRUE(m_driver->CanKeyFramingProceed());
    return DrawFrame();
}

glm::ivec2 DriverTest::PixelOf(const glm::vec3& point) const
{
    const glm::vec4 clip =
        m_camera.GetProjectionMatrix() * m_camera.GetViewMatrix() * glm::vec4(m_placement.LocalToWorld(point), 1);
    // Flips y because picture rows run downwards, then maps -1..1 to pixels: a point on the view
    // axis lands at (96, 96) in a 192-pixel picture.
    return (glm::vec2(clip.x, -clip.y) / clip.w * 0.5f + 0.5f) * glm::vec2(m_size);
}

glm::ivec4 DriverTest::ColorAt(const Picture& picture, const glm::vec3& point) const
{
    return picture.At(PixelOf(point).x, PixelOf(point).y);
}
