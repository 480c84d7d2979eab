#pragma once

#include "zrframework/zrgl/zrglname.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <glm/vec2.hpp>

namespace ZR
{
/// An off-screen render target whose colour and depth can be sampled. Frame thread only.
class FrameBuffer
{
public:
    /// Allocates storage, in the existing textures if there are any, and leaves framebuffer 0 bound. Returns 0, or
    /// logs why the target is incomplete and returns -1.
    int Create(int width, int height, bool hasDepth, bool linearFilter, bool alpha, bool sRGB);
    /// The same with 16 samples, or as many as the driver has.
    int CreateMultisample(int width, int height, bool hasDepth, bool linearFilter, bool alpha, bool sRGB);

    /// These keep the bound framebuffer and the viewport. Resizing to the present size costs nothing.
    void Resize(int width, int height);
    void ResizeMultisample(int width, int height);
    void Recreate(bool multisample);

    /// Takes effect when storage is next allocated.
    void SetSRGB(bool sRGB) { m_sRGB = sRGB; }

    void Bind() const;
    void BindForReading() const;
    void BindForDrawing() const;
    /// Binds framebuffer 0.
    static void Unbind();

    /// Binds the colour texture for sampling.
    void BindTexture(int unit) const;
    /// Renders into `texture` from now on, and leaves framebuffer 0 bound.
    void AttachColorTexture(TexturePtr texture);

    const TexturePtr& GetColorTexture() const { return m_colorTexture; }
    uint32_t GetName() const { return m_framebuffer.Get(); }
    void GetSize(int& width, int& height) const;
    glm::ivec2 GetSize() const { return m_size; }
    bool IsMultisample() const { return m_samples > 0; }
    /// Samples per pixel of multisample storage, otherwise 0.
    int GetSampleCount() const { return m_samples; }

    TexturePtr m_colorTexture;
    TexturePtr m_depthTexture; ///< Null until the target is created with depth.

protected:
    GLFramebuffer m_framebuffer;
    glm::ivec2 m_size{0};

private:
    int Allocate(bool multisample);
    void Reallocate(glm::ivec2 size, bool multisample);

    int m_samples = 0;
    bool m_hasDepth = false;
    bool m_linearFilter = false;
    bool m_alpha = false;
    bool m_sRGB = false;
};

/// A render target with one linearly filtered channel of 32-bit floats.
class FloatFrameBuffer : public FrameBuffer
{
public:
    /// Returns 0, or logs the failure and returns 1.
    int Create(int width, int height);
    void Resize(int width, int height);
};
} // namespace ZR
