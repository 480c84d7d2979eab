#pragma once

#include "foundation/voxels/raster.h"

#include <glm/vec2.hpp>

/// What draws the frames that a capture records: the application, which owns the window and the scene. Frame thread
/// only. Each frame comes bottom row first, RGBA8 with `alpha` and else RGB8, and is invalid if it cannot be drawn.
class FrameSource
{
public:
    virtual ~FrameSource() = default;

    /// The scene from the camera, with a field of view in degrees.
    virtual Raster OffScreenRender(glm::ivec2 size, bool alpha, float fov) = 0;
    /// A square over-under stereo panorama.
    virtual Raster OffScreenRenderStereoVR(glm::ivec2 size, bool alpha) = 0;
    /// The frame just drawn in the window, scaled to `size`.
    virtual Raster GrabWindow(glm::ivec2 size, bool alpha) = 0;
};
