#pragma once

// OpenGL itself, and scoped changes of its state. For source files only: it is large.

#include "zrframework/zrgl/zrglcontext.h"

#include <epoxy/gl.h>

namespace ZR
{
/// Enables or disables a capability such as GL_BLEND until the end of the scope.
class ScopedCapability
{
public:
    ScopedCapability(GLenum capability, bool enabled);
    ~ScopedCapability();
    ScopedCapability(const ScopedCapability&) = delete;
    ScopedCapability& operator=(const ScopedCapability&) = delete;

private:
    GLenum m_capability;
    bool m_wasEnabled;
};

/// Turns depth writes on or off until the end of the scope.
class ScopedDepthMask
{
public:
    explicit ScopedDepthMask(bool write);
    ~ScopedDepthMask();
    ScopedDepthMask(const ScopedDepthMask&) = delete;
    ScopedDepthMask& operator=(const ScopedDepthMask&) = delete;

private:
    GLboolean m_previous;
};

/// Puts back the read and draw framebuffers and the viewport at the end of the scope.
class ScopedRenderTarget
{
public:
    ScopedRenderTarget();
    ~ScopedRenderTarget();
    ScopedRenderTarget(const ScopedRenderTarget&) = delete;
    ScopedRenderTarget& operator=(const ScopedRenderTarget&) = delete;

private:
    GLint m_read;
    GLint m_draw;
    GLint m_viewport[4];
};

/// Feeds a vertex attribute, not normalised, until the end of the scope. A location of -1 is skipped.
class ScopedAttribute
{
public:
    /// From a client array.
    ScopedAttribute(GLint location, GLint components, GLenum type, GLsizei stride, const void* first);
    /// From the bound GL_ARRAY_BUFFER; an offset of -1 is skipped too.
    ScopedAttribute(GLint location, GLint components, GLenum type, GLsizei stride, int offset);
    ~ScopedAttribute();
    ScopedAttribute(const ScopedAttribute&) = delete;
    ScopedAttribute& operator=(const ScopedAttribute&) = delete;

private:
    GLint m_location;
};

/// Sets both filters and all wrap modes of the texture bound to `target`.
void SetTextureSampling(GLenum target, GLint filter, GLint wrap = GL_CLAMP_TO_EDGE);
} // namespace ZR
