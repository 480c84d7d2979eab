/*
 * Gives each colour texture of a runtime's swap chain a framebuffer and a depth texture of its
 * own, and draws into the one that the chain points at. The images are stored in the order of
 * GetTextures, so the chain's current index also picks the matching image.
 */
#include "zrframework/zrvr/zrtexturebuffer.h"

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"

namespace ZR::VR
{
TextureBuffer::TextureBuffer(std::unique_ptr<Oculus::ISwapChain> swapChain, glm::ivec2 size)
    : m_swapChain(std::move(swapChain)), m_size(size)
{
    const ScopedRenderTarget previous;
    for (const uint32_t color : m_swapChain->GetTextures())
    {
        glBindTexture(GL_TEXTURE_2D, color);
        // A runtime's texture that the context cannot use shows here, not at the first frame.
        if (const GLenum error = glGetError(); error != GL_NO_ERROR)
            Print(LogInfo, "GL Error: %d\n", int(error));
        SetTextureSampling(GL_TEXTURE_2D, GL_LINEAR, GL_REPEAT);

        // This reference holds only for the current turn, as the next emplace_back may move the
        // images.
        const Image& image = m_images.emplace_back();
        glBindTexture(GL_TEXTURE_2D, image.depth.Get());
        SetTextureSampling(GL_TEXTURE_2D, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size.x, size.y, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);

        glBindFramebuffer(GL_FRAMEBUFFER, image.framebuffer.Get());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, image.depth.Get(), 0);
    }
}

void TextureBuffer::SetAndClearRenderSurface()
{
    // The bind must come first, because the clear acts on whatever framebuffer is bound.
    glBindFramebuffer(GL_FRAMEBUFFER, GetCurrentImage().framebuffer.Get());
    glViewport(0, 0, m_size.x, m_size.y);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
} // namespace ZR::VR
