#pragma once

namespace ZR
{
/// The size of a render target, in pixels, and of the window that shows it, in the units of the mouse.
struct ScreenBufferSizes
{
    int m_framebufferWidth = 0;
    int m_framebufferHeight = 0;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
};
} // namespace ZR
