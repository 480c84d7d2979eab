#pragma once

#include "foundation/voxels/octree/blocktree.h"
#include "foundation/voxels/octree/cutplanelist.h"
#include "foundation/voxels/octree/octreehost.h"
#include "foundation/voxels/octree/residentblocks.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "zrframework/zrcamera/camera.h"

#include <atomic>
#include <memory>
#include <optional>

/// What the parts of an `OctreeDriver` work on together.
struct OctreeContext
{
    ProjectIO::Project project;
    BlockTree tree;
    std::atomic<int> frame = 0;

    // Borrowed. Any may be null for a driver that does not draw.
    ITransformation* transformation = nullptr;
    RenderSchemes* schemes = nullptr;
    DenseVoxelRenderer* renderer = nullptr;
    std::unique_ptr<OctreeHost> host = std::make_unique<OctreeHost>();

    ResidentBlocks blocks;
    CutPlaneList cutPlanes;
    /// In object coordinates; the whole volume until one is set.
    std::optional<VolumeBox> roi;

    /// Of the last view drawn.
    std::optional<ZR::Camera> camera;
    glm::vec3 fakeHeadPosition{0};
    bool useFakeHeadPosition = false;
    bool useHeadClipping = true;

    bool CanDraw() const { return tree.GetNodeCount() > 0 && transformation && renderer && GetRender(); }
    RenderSchemes::Render* GetRender() const { return schemes ? schemes->GetCurrentRender() : nullptr; }

    TreeNode GetRoot() const
    {
        const auto [min, max] = transformation->GetBounds();
        return {0, {min, max}};
    }

    /// In the world.
    glm::vec3 GetHeadPosition() const
    {
        if (useFakeHeadPosition)
            return fakeHeadPosition;
        return host->GetHeadPosition().value_or(camera ? glm::vec3(camera->GetWorldMatrix()[3]) : glm::vec3(0));
    }
};
