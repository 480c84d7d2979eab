#pragma once

#include "zrframework/zrcamera/camera.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class Core;
class VoxelProject;

/// Marks the hovered and selected meshes. The meshes themselves are drawn with their volumes.
void DrawMeshHighlights(Core& core);

/// Draws the open volumes over the bound target, the farther one first.
void DrawVolumes(Core& core, uint32_t depthTexture, bool multisampled);

/// While it lives, the open volumes spend their pixels evenly, as a picture needs.
class ScopedUnfoveated
{
public:
    explicit ScopedUnfoveated(const Core& core);
    ScopedUnfoveated(const ScopedUnfoveated&) = delete;
    ~ScopedUnfoveated();

private:
    std::vector<VoxelProject*> m_foveated;
};

/// While it lives, the loaded project, which must exist, is in its default place and the camera looks at it along its
/// thinnest axis.
class ScopedThumbnailView
{
public:
    explicit ScopedThumbnailView(Core& core);
    ScopedThumbnailView(const ScopedThumbnailView&) = delete;
    ~ScopedThumbnailView();

private:
    Core& m_core;
    ZR::Camera m_camera;
    glm::mat4 m_placement;
    bool m_wasPlacementDirty;
};
