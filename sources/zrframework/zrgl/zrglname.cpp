/*
 * Creates and deletes OpenGL objects, with the calls for each kind chosen at compile time. Create
 * stamps the name with the current context generation, and Reset deletes the object only while
 * that stamp still matches.
 */
#include "zrframework/zrgl/zrglname.h"

#include "zrframework/zrgl/zrgl.h"

namespace ZR
{
template <GLKind Kind>
GLName<Kind> GLName<Kind>::Create()
{
    GLName created;
    created.m_generation = GetGLContextGeneration();
    if constexpr (Kind == GLKind::Buffer)
        glCreateBuffers(1, &created.m_name);
    else if constexpr (Kind == GLKind::Texture)
        glGenTextures(1, &created.m_name);
    else if constexpr (Kind == GLKind::Framebuffer)
        glCreateFramebuffers(1, &created.m_name);
    else
        created.m_name = glCreateProgram();
    return created;
}

template <GLKind Kind>
bool GLName<Kind>::IsAlive() const
{
    return m_name != 0 && m_generation == GetGLContextGeneration();
}

template <GLKind Kind>
void GLName<Kind>::Reset()
{
    // A later context may have given the same number to another object, so a stale name must not
    // reach the delete call. The number is zeroed either way, which makes a second Reset do
    // nothing.
    if (IsAlive() && HasGLContext())
    {
        if constexpr (Kind == GLKind::Buffer)
            glDeleteBuffers(1, &m_name);
        else if constexpr (Kind == GLKind::Texture)
            glDeleteTextures(1, &m_name);
        else if constexpr (Kind == GLKind::Framebuffer)
            glDeleteFramebuffers(1, &m_name);
        else
            glDeleteProgram(m_name);
    }
    m_name = 0;
}

// The members are defined in this source file, so each kind needs an explicit instantiation for
// other files to link.
template class GLName<GLKind::Buffer>;
template class GLName<GLKind::Texture>;
template class GLName<GLKind::Framebuffer>;
template class GLName<GLKind::Program>;
} // namespace ZR
