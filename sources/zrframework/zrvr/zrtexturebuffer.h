#pragma once

#include "zrframework/zrgl/zrglname.h"
#include "zrframework/zrvr/oculusvr/oculusruntime.h"

namespace ZR::VR
{
/// One eye of `OculusVR`: a swap chain of the runtime, with a framebuffer and depth for each of its images.
class TextureBuffer
{
public:
    TextureBuffer(std::unique_ptr<Oculus::ISwapChain> swapChain, glm::ivec2 size);

    /// Binds the current image for drawing and clears it.
    void SetAndClearRenderSurface();
    void Commit() { m_swapChain->Commit(); }

    uint32_t GetCurrentDepthTexture() const { return GetCurrentImage().depth.Get(); }
    glm::ivec2 GetSize() const { return m_size; }
    Oculus::ISwapChain* GetSwapChain() const { return m_swapChain.get(); }

private:
    struct Image
    {
        GLFramebuffer framebuffer = GLFramebuffer::Create();
        GLTexture depth = GLTexture::Create();
    };

    const Image& GetCurrentImage() const { return m_images.at(m_swapChain->GetCurrentIndex()); }

    std::unique_ptr<Oculus::ISwapChain> m_swapChain;
    std::vector<Image> m_images;
    glm::ivec2 m_size;
};
} // namespace ZR::VR
