/*
 * Scoped guards over OpenGL state: constructors read the old state before changing it and
 * destructors write it back, so nested guards unwind in the right order. ScopedRenderTarget
 * changes nothing itself and only remembers what its user may change. ScopedAttribute is the
 * exception: it restores no earlier pointer and merely disables the array.
 */
#include "zrframework/zrgl/zrgl.h"

#include <cstdint>

namespace ZR
{
namespace
{
void SetCapability(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}
} // namespace

ScopedCapability::ScopedCapability(GLenum capability, bool enabled)
    : m_capability(capability), m_wasEnabled(glIsEnabled(capability))
{
    SetCapability(capability, enabled);
}

ScopedCapability::~ScopedCapability() { SetCapability(m_capability, m_wasEnabled); }

ScopedDepthMask::ScopedDepthMask(bool write)
{
    glGetBooleanv(GL_DEPTH_WRITEMASK, &m_previous);
    glDepthMask(write);
}

ScopedDepthMask::~ScopedDepthMask() { glDepthMask(m_previous); }

ScopedRenderTarget::ScopedRenderTarget()
{
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
    glGetIntegerv(GL_VIEWPORT, m_viewport);
}

ScopedRenderTarget::~ScopedRenderTarget()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_draw);
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
}

ScopedAttribute::ScopedAttribute(GLint location, GLint components, GLenum type, GLsizei stride, const void* first)
    : m_location(location)
{
    if (m_location == -1)
        return;
    glEnableVertexAttribArray(m_location);
    glVertexAttribPointer(m_location, components, type, GL_FALSE, stride, first);
    // The divisor is state of the attribute that outlasts a draw, so one left by instanced drawing
    // would make this array advance per instance instead of per vertex.
    glVertexAttribDivisor(m_location, 0);
}

// An offset of -1 is turned into a location of -1, so the constructor and the destructor both skip
// it.
ScopedAttribute::ScopedAttribute(GLint location, GLint components, GLenum type, GLsizei stride, int offset)
    : ScopedAttribute(offset == -1 ? -1 : location, components, type, stride,
                      reinterpret_cast<const void*>(intptr_t(offset)))
{
}

ScopedAttribute::~ScopedAttribute()
{
    if (m_location != -1)
        glDisableVertexAttribArray(m_location);
}

void SetTextureSampling(GLenum target, GLint filter, GLint wrap)
{
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
    for (GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glTexParameteri(target, axis, wrap);
}
} // namespace ZR
