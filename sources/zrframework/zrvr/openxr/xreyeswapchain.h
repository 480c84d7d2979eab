#pragma once

#include "zrframework/zrgl/zrglname.h"
#include "zrframework/zrvr/openxr/xrsupport.h"

namespace ZR::VR::XR
{
/// The runtime's sRGB images for one eye.
class EyeSwapchain
{
public:
    EyeSwapchain(XrSession session, glm::ivec2 size);

    /// Copies a texture of the same size, whose values are already encoded, into the next image. Returns that image.
    XrSwapchainSubImage Present(uint32_t texture);

private:
    void Copy(uint32_t from, uint32_t to);

    glm::ivec2 m_size;
    Swapchain m_swapchain;
    std::vector<uint32_t> m_textures;
    GLFramebuffer m_source = GLFramebuffer::Create();
    GLFramebuffer m_destination = GLFramebuffer::Create();
};
} // namespace ZR::VR::XR
