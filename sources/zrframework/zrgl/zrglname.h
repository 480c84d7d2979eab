#pragma once

#include <cstdint>
#include <utility>

namespace ZR
{
enum class GLKind
{
    Buffer,
    Texture,
    Framebuffer,
    Program
};

/// Owns the name of one OpenGL object, or none (0). Moves but does not copy. Frame thread only; it may outlive its
/// context.
template <GLKind Kind>
class GLName
{
public:
    GLName() = default;
    GLName(GLName&& other) noexcept : m_name(std::exchange(other.m_name, 0)), m_generation(other.m_generation) {}
    GLName& operator=(GLName&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_name = std::exchange(other.m_name, 0);
            m_generation = other.m_generation;
        }
        return *this;
    }
    ~GLName() { Reset(); }

    /// A new object. A texture only comes to be, and gets its target, when it is first bound.
    static GLName Create();

    uint32_t Get() const { return m_name; }
    explicit operator bool() const { return m_name != 0; }

    /// Whether it names an object of the present context.
    bool IsAlive() const;

    /// Deletes the object.
    void Reset();

private:
    uint32_t m_name = 0;
    uint32_t m_generation = 0;
};

using GLBuffer = GLName<GLKind::Buffer>;
using GLTexture = GLName<GLKind::Texture>;
using GLFramebuffer = GLName<GLKind::Framebuffer>;
using GLProgram = GLName<GLKind::Program>;
} // namespace ZR
