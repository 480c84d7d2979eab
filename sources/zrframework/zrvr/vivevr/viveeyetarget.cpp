/*
 * Builds the two framebuffers of an eye, a multisample one to draw into and a plain one that
 * receives the resolved picture. The attach helpers work on whichever framebuffer is bound, so the
 * textures of one must be attached before the next is created. Completeness is checked last, by
 * name, when neither is bound any more.
 */
#include "zrframework/zrvr/vivevr/viveeyetarget.h"

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"

namespace ZR::VR
{
namespace
{
constexpr int k_samples = 4;

GLFramebuffer CreateBoundFramebuffer()
{
    GLFramebuffer framebuffer = GLFramebuffer::Create();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Get());
    return framebuffer;
}

// Depth and colour must agree in sample count and in the fixed sample locations that GL_TRUE asks
// for, or the framebuffer is incomplete.
GLTexture AttachMultisampleTexture(GLenum attachment, GLenum format, glm::ivec2 size)
{
    GLTexture texture = GLTexture::Create();
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture.Get());
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, k_samples, format, size.x, size.y, GL_TRUE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D_MULTISAMPLE, texture.Get(), 0);
    return texture;
}

GLTexture AttachPlainTexture(glm::ivec2 size)
{
    GLTexture texture = GLTexture::Create();
    glBindTexture(GL_TEXTURE_2D, texture.Get());
    // The default minifying filter expects mipmaps, and this texture has only level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // GL_RGBA8 rather than an sRGB format, so the encoded bytes are stored and read without
    // conversion.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Get(), 0);
    return texture;
}

bool IsComplete(const GLFramebuffer& framebuffer)
{
    return glCheckNamedFramebufferStatus(framebuffer.Get(), GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}
} // namespace

bool FramebufferDesc::Create(glm::ivec2 size)
{
    renderFramebuffer = CreateBoundFramebuffer();
    depthTexture = AttachMultisampleTexture(GL_DEPTH_ATTACHMENT, GL_DEPTH_COMPONENT24, size);
    renderTexture = AttachMultisampleTexture(GL_COLOR_ATTACHMENT0, GL_SRGB8_ALPHA8, size);

    resolveFramebuffer = CreateBoundFramebuffer();
    resolveTexture = AttachPlainTexture(size);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const bool complete = IsComplete(renderFramebuffer) && IsComplete(resolveFramebuffer);
    if (!complete)
        QZERROR("The framebuffers of the eyes are incomplete");
    return complete;
}
} // namespace ZR::VR
