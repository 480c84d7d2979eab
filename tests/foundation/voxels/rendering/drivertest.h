#pragma once

#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/octree/octreehost.h"
#include "foundation/voxels/raycasting/dataslicerenderer.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "projectfileio/project.h"
#include "projects/transformation/usercoordinateframetransformation.h"
#include "support/graphics/gltest.h"

#include <functional>

/// Each channel of a voxel, in the data's own values.
using VoxelFunction = std::function<glm::vec4(glm::ivec3)>;

Raster MakeVolume(Raster::DataType type, glm::ivec3 size, const VoxelFunction& voxel);

inline bool InBox(glm::ivec3 voxel, glm::ivec3 first, glm::ivec3 end)
{
    return glm::all(glm::greaterThanEqual(voxel, first)) && glm::all(glm::lessThan(voxel, end));
}

/// A driver with a project of its own. The volume is fitted into the room with voxels of size 1, and the camera looks
/// at it along +y.
class DriverTest : public GLTest
{
protected:
    struct Host : OctreeHost
    {
        bool IsRoiLocked() const override { return roiLocked; }
        DataSliceRenderer* GetDataSliceRenderer() override { return &slices; }
        IRayProfileTarget* GetRayCaster() override { return rays; }

        bool roiLocked = false;
        DataSliceRenderer slices;
        IRayProfileTarget* rays = nullptr;
    };

    DriverTest();
    ~DriverTest() override;

    /// Makes and opens a project with one volume for each time frame. Blocks of zeros are left out, but for the top
    /// layer, so that both kinds of emptiness occur.
    void Open(const std::vector<Raster>& frames, int pyramidHeight);
    void Open(const ProjectIO::Project& project);
    /// Closes everything and opens the project's files again.
    void Restart();

    /// One frame, over whatever `scene` draws.
    Picture DrawFrame(const std::function<void()>& scene = {});
    /// Draws until no more blocks will come.
    Picture DrawSettled();

    /// The pixel at which a point of the volume, in object coordinates, appears.
    glm::ivec2 PixelOf(const glm::vec3& point) const;
    glm::ivec4 ColorAt(const Picture& picture, const glm::vec3& point) const;

    RenderSchemes::Render& Render() { return *m_schemes->GetCurrentRender(); }

    ProjectIO::Project m_project;
    UserCoordinateFrameTransformation m_placement;
    std::unique_ptr<RenderSchemes> m_schemes;
    std::unique_ptr<DenseVoxelRenderer> m_renderer;
    std::unique_ptr<OctreeDriver> m_driver;
    Host* m_host = nullptr;
    ZR::Camera m_camera;
    glm::ivec2 m_size{192};

private:
    fs::path m_folder;
    int m_projectCount = 0;
};
