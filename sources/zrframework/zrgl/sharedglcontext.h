#pragma once

#include <memory>

namespace ZR
{
/// An OpenGL context that shares textures, buffers and programs with the one that was current where it was made, so
/// that another thread can fill them. It has no window of its own to draw into.
///
/// Made on the thread whose context it shares; then made current by one thread at a time. The window system must
/// outlive it.
class SharedGLContext
{
public:
    /// Null when no context is current, or the window system makes no such contexts.
    static std::unique_ptr<SharedGLContext> Create();
    virtual ~SharedGLContext() = default;

    /// On the calling thread, until `Release`. False if it cannot be.
    virtual bool MakeCurrent() = 0;
    virtual void Release() = 0;
};
} // namespace ZR
