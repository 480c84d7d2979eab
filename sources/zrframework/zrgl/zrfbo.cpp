/*
 * Creates and resizes render targets made of a color texture, plain or multisampled, and an
 * optional depth texture. The creating and resizing methods store the wanted size, then Allocate
 * gives the textures storage and Assemble attaches them and checks the result. While the kind
 * stays the same, a resize reuses the textures and the framebuffer, so their OpenGL names survive.
 * Allocation leaves framebuffer 0 bound, which is why the resizing paths hold a
 * ScopedRenderTarget. FloatFrameBuffer takes the same steps with one float channel and no depth.
 */
#include "zrframework/zrgl/zrfbo.h"

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <tuple>

namespace ZR
{
namespace
{
constexpr int k_wantedSamples = 16;

struct Format
{
    GLenum internal;
    GLenum pixel;
    GLenum type;
};

// Sized, since depth can only be blitted between targets that agree on it.
constexpr Format k_depthFormat{GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
constexpr Format k_floatFormat{GL_R32F, GL_RED, GL_FLOAT};

Format GetColorFormat(bool alpha, bool sRGB)
{
    if (alpha)
        return {GLenum(sRGB ? GL_SRGB8_ALPHA8 : GL_RGBA8), GL_RGBA, GL_UNSIGNED_BYTE};
    return {GLenum(sRGB ? GL_SRGB8 : GL_RGB8), GL_RGB, GL_UNSIGNED_BYTE};
}

// Takes the smallest of the wanted count and the three limits, so limits of 8, 8 and 4 give 4. The
// result is at least 1, since AllocateStorage reads 0 as plain storage.
int GetUsableSampleCount()
{
    int samples = k_wantedSamples;
    for (GLenum limit : {GL_MAX_SAMPLES, GL_MAX_COLOR_TEXTURE_SAMPLES, GL_MAX_DEPTH_TEXTURE_SAMPLES})
    {
        GLint most = 0;
        glGetIntegerv(limit, &most);
        samples = std::min(samples, most);
    }
    return std::max(samples, 1);
}

/// Gives the texture, which is made if missing, undefined contents. `samples` is 0 for plain storage.
void AllocateStorage(TexturePtr& texture, glm::ivec2 size, const Format& format, GLint filter, int samples)
{
    if (!texture)
        texture = Texture::Create();
    // The OpenGL calls below go past the texture object, so its own record of the size is set by
    // hand.
    texture->m_width = size.x;
    texture->m_height = size.y;
    texture->m_mipCount = 1;

    if (samples > 0)
    {
        texture->BindMultisample(0);
        // GL_TRUE fixes the sample locations, a setting that all attachments of a framebuffer must
        // agree on. Multisample textures have no filter in OpenGL, so `filter` goes unused here.
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, format.internal, size.x, size.y, GL_TRUE);
        texture->UnbindMultisample();
        return;
    }
    texture->Bind(0);
    glTexImage2D(GL_TEXTURE_2D, 0, format.internal, size.x, size.y, 0, format.pixel, format.type, nullptr);
    SetTextureSampling(GL_TEXTURE_2D, filter);
    texture->Unbind();
}

/// Attaches the textures, of which `depth` may be null, and returns the status. Leaves framebuffer 0 bound.
GLenum Assemble(GLFramebuffer& framebuffer, const Texture& color, const Texture* depth)
{
    if (!framebuffer)
        framebuffer = GLFramebuffer::Create();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Get());
    // Takes the target from the texture itself, so one call serves plain and multisampled
    // textures.
    glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, color.GetName(), 0);
    // A null depth attaches 0, which removes a depth texture left from an earlier call.
    glFramebufferTexture(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depth ? depth->GetName() : 0, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    FrameBuffer::Unbind();
    return status;
}

const char* GetStatusName(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "INCOMPLETE_MULTISAMPLE";
    default:
        return "UKNOWN";
    }
}
} // namespace

int FrameBuffer::Create(int width, int height, bool hasDepth, bool linearFilter, bool alpha, bool sRGB)
{
    m_size = {width, height};
    std::tie(m_hasDepth, m_linearFilter, m_alpha, m_sRGB) = std::tie(hasDepth, linearFilter, alpha, sRGB);
    return Allocate(false);
}

int FrameBuffer::CreateMultisample(int width, int height, bool hasDepth, bool linearFilter, bool alpha, bool sRGB)
{
    m_size = {width, height};
    std::tie(m_hasDepth, m_linearFilter, m_alpha, m_sRGB) = std::tie(hasDepth, linearFilter, alpha, sRGB);
    return Allocate(true);
}

int FrameBuffer::Allocate(bool multisample)
{
    // A texture keeps the target that it was first bound to.
    if (multisample != IsMultisample())
        m_colorTexture = m_depthTexture = nullptr;
    m_samples = multisample ? GetUsableSampleCount() : 0;

    AllocateStorage(m_colorTexture, m_size, GetColorFormat(m_alpha, m_sRGB), m_linearFilter ? GL_LINEAR : GL_NEAREST,
                    m_samples);
    if (m_hasDepth)
        AllocateStorage(m_depthTexture, m_size, k_depthFormat, GL_NEAREST, m_samples);

    // A depth texture from an earlier allocation may still exist, so m_hasDepth decides, not the
    // pointer.
    const GLenum status = Assemble(m_framebuffer, *m_colorTexture, m_hasDepth ? m_depthTexture.get() : nullptr);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return 0;
    QZERROR("%s", GetStatusName(status));
    return -1;
}

void FrameBuffer::Reallocate(glm::ivec2 size, bool multisample)
{
    // Lets the drawing that uses the old storage end before it is replaced.
    glFinish();
    const ScopedRenderTarget restore;
    m_size = size;
    Allocate(multisample);
}

void FrameBuffer::Resize(int width, int height)
{
    // An unchanged size keeps the contents; with a new one they become undefined.
    if (m_size != glm::ivec2(width, height))
        Reallocate({width, height}, false);
}

void FrameBuffer::ResizeMultisample(int width, int height)
{
    if (m_size != glm::ivec2(width, height))
        Reallocate({width, height}, true);
}

void FrameBuffer::Recreate(bool multisample)
{
    // The framebuffer keeps its name, so that it stays bound if it was.
    m_colorTexture = m_depthTexture = nullptr;
    // Goes past the size comparison in Resize, since new storage is wanted even at the same size.
    Reallocate(m_size, multisample);
}

void FrameBuffer::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, GetName()); }

void FrameBuffer::BindForReading() const { glBindFramebuffer(GL_READ_FRAMEBUFFER, GetName()); }

void FrameBuffer::BindForDrawing() const { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GetName()); }

void FrameBuffer::Unbind() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void FrameBuffer::BindTexture(int unit) const
{
    // Without a texture the unit keeps what it had.
    if (!m_colorTexture)
        return;
    if (IsMultisample())
        m_colorTexture->BindMultisample(unit);
    else
        m_colorTexture->Bind(unit);
}

void FrameBuffer::AttachColorTexture(TexturePtr texture)
{
    m_colorTexture = std::move(texture);
    Bind();
    // A null texture detaches the color. The target is fixed to GL_TEXTURE_2D, so this takes plain
    // textures, not multisampled ones.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           m_colorTexture ? m_colorTexture->GetName() : 0, 0);
    Unbind();
}

void FrameBuffer::GetSize(int& width, int& height) const
{
    width = m_size.x;
    height = m_size.y;
}

// Failure gives 1 here but -1 in FrameBuffer::Create, so callers that handle both have to compare
// with 0.
int FloatFrameBuffer::Create(int width, int height)
{
    m_size = {width, height};
    AllocateStorage(m_colorTexture, m_size, k_floatFormat, GL_LINEAR, 0);
    if (Assemble(m_framebuffer, *m_colorTexture, nullptr) == GL_FRAMEBUFFER_COMPLETE)
        return 0;
    QZERROR("FAILED to init float point buffer");
    return 1;
}

void FloatFrameBuffer::Resize(int width, int height)
{
    if (m_size == glm::ivec2(width, height))
        return;
    glFinish();
    // Create leaves framebuffer 0 bound, so this has to be constructed before it runs.
    const ScopedRenderTarget restore;
    Create(width, height);
}
} // namespace ZR
