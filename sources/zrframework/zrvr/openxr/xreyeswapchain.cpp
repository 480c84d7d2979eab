/*
 * Creates the runtime's image ring for one eye and copies finished textures into it. The
 * constructor picks an sRGB format and fetches the texture names; `Present` then takes one image
 * through acquire, wait, copy and release, and returns the description that a frame's layer needs.
 */
#include "zrframework/zrvr/openxr/xreyeswapchain.h"

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrvr/openxr/xrplatform.h"

#include <algorithm>
#include <functional>

namespace ZR::VR::XR
{
namespace
{
int64_t ChooseFormat(XrSession session)
{
    const std::vector<int64_t> formats =
        Enumerate("xrEnumerateSwapchainFormats", int64_t(0), std::bind_front(xrEnumerateSwapchainFormats, session));
    // In order of preference: the format with alpha is taken if offered, otherwise the one
    // without.
    for (const int64_t wanted : {GL_SRGB8_ALPHA8, GL_SRGB8})
    {
        if (std::ranges::count(formats, wanted))
            return wanted;
    }
    throw Error("The OpenXR runtime offers no sRGB images");
}
} // namespace

EyeSwapchain::EyeSwapchain(XrSession session, glm::ivec2 size) : m_size(size)
{
    auto info = Make<XrSwapchainCreateInfo>(XR_TYPE_SWAPCHAIN_CREATE_INFO);
    // The copy attaches the image to a framebuffer as the target of a blit, hence both usages.
    info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT;
    info.format = ChooseFormat(session);
    info.width = uint32_t(size.x);
    info.height = uint32_t(size.y);
    info.sampleCount = info.faceCount = info.arraySize = info.mipCount = 1;

    XrSwapchain swapchain = XR_NULL_HANDLE;
    XR_CHECKED(xrCreateSwapchain, session, &info, &swapchain);
    // Owned before the textures are listed, so that a failure there still releases the swapchain.
    m_swapchain.reset(swapchain);
    m_textures = GetTextures(swapchain);
}

XrSwapchainSubImage EyeSwapchain::Present(uint32_t texture)
{
    const auto acquire = Make<XrSwapchainImageAcquireInfo>(XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO);
    const XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO, nullptr, XR_INFINITE_DURATION};
    const auto release = Make<XrSwapchainImageReleaseInfo>(XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO);

    uint32_t index = 0;
    // OpenXR demands this order. Acquiring only names the next image; the runtime may still be
    // reading it until the wait returns, and it may not be written after the release.
    XR_CHECKED(xrAcquireSwapchainImage, m_swapchain.get(), &acquire, &index);
    XR_CHECKED(xrWaitSwapchainImage, m_swapchain.get(), &wait);
    Copy(texture, m_textures.at(index));
    XR_CHECKED(xrReleaseSwapchainImage, m_swapchain.get(), &release);
    return {m_swapchain.get(), {{0, 0}, {m_size.x, m_size.y}}, 0};
}

/// OpenGL images have their bottom row first in OpenXR too.
void EyeSwapchain::Copy(uint32_t from, uint32_t to)
{
    const ScopedRenderTarget previous;
    // The source values are already encoded. With conversion on, the write would encode them a
    // second time and the picture would turn out too bright.
    const ScopedCapability raw(GL_FRAMEBUFFER_SRGB, false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_source.Get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_destination.Get());
    // Attached anew for each copy, as the destination changes with the acquired index.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to, 0);
    glBlitFramebuffer(0, 0, m_size.x, m_size.y, 0, 0, m_size.x, m_size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}
} // namespace ZR::VR::XR
