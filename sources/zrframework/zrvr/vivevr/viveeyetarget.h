#pragma once

#include "zrframework/zrgl/zrglname.h"

#include <glm/vec2.hpp>

namespace ZR::VR
{
/// One eye of `ViveVR`: a multisample target to draw into, and the plain texture that it resolves to.
struct FramebufferDesc
{
    /// Leaves framebuffer 0 bound. Logs a failure.
    bool Create(glm::ivec2 size);

    GLTexture depthTexture;
    GLTexture renderTexture;
    GLFramebuffer renderFramebuffer;
    GLTexture resolveTexture;
    GLFramebuffer resolveFramebuffer;
};
} // namespace ZR::VR
