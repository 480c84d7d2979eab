#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct GLFWwindow;

namespace Platform
{
/// The window system's own handle, an X11 window id, with which a host embeds the window.
void* GetNativeHandle(GLFWwindow* window);

/// Takes an embedded window out of its host and spreads it over the screen.
void DetachFromHost(GLFWwindow* window);
bool IsDetachedFromHost(GLFWwindow* window);
/// Puts a detached window back, as large as its host. False if it was not detached.
bool DockIntoHost(GLFWwindow* window);

/// A borderless picture in the middle of the screen, on a connection of its own, so that it works before GLFW is up.
class PictureWindow
{
public:
    /// Null without a display. `pixels` are premultiplied 0xAARRGGBB, top row first.
    static std::unique_ptr<PictureWindow> Create(int width, int height, std::span<const uint32_t> pixels);
    virtual ~PictureWindow() = default;
    virtual void Show() = 0;
};
} // namespace Platform
