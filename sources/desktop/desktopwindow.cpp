/*
 * Measures the screen, opens and shows the GLFW window, and moves it in and out of full screen.
 * Create sizes a hidden window from a density such as GetScreenDensity gives, and Present makes it
 * visible later. IsFullscreen and SetFullscreen find their window through the context current on
 * the calling thread, so on a thread without one the first returns false and the second does
 * nothing. An embedded window is detached from its host and docked again; any other goes to the
 * primary monitor, and two statics keep its place for the way back.
 */
#include "desktop/desktopwindow.h"

#include "desktop/picture.h"
#include "platform/x11/nativewindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cmath>

namespace DesktopWindow
{
namespace
{
constexpr int k_defaultDensity = 96;
constexpr float k_millimetresPerInch = 25.4f;
constexpr float k_widthInInches = 12.5f;
constexpr float k_heightInInches = 8.333333f;

/// Where the window was before it filled the screen.
glm::ivec2 s_windowedPosition(0);
glm::ivec2 s_windowedSize(1);

void FillMonitor(GLFWwindow* window)
{
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    // Without a monitor or a video mode the window stays as it is, and so does the saved place.
    if (!mode)
        return;
    // Must come before the switch, after which GLFW would report the full-screen rectangle
    // instead.
    glfwGetWindowPos(window, &s_windowedPosition.x, &s_windowedPosition.y);
    glfwGetWindowSize(window, &s_windowedSize.x, &s_windowedSize.y);
    glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
}
} // namespace

glm::ivec2 GetScreenDensity()
{
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    glm::ivec2 millimetres(0);
    if (mode)
        glfwGetMonitorPhysicalSize(monitor, &millimetres.x, &millimetres.y);
    // Also keeps the division below from a zero size, and `mode` from being used while null.
    if (millimetres.x <= 0 || millimetres.y <= 0)
        return glm::ivec2(k_defaultDensity);
    // For example, 1920 pixels across 508 mm give 25.4 / 508 * 1920 = 96.
    return glm::round(k_millimetresPerInch / glm::vec2(millimetres) * glm::vec2(mode->width, mode->height));
}

GLFWwindow* Create(int pixelsPerInch, bool decorated)
{
    // With no version asked for, the driver gives its newest compatibility profile.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    for (const int channel : {GLFW_RED_BITS, GLFW_GREEN_BITS, GLFW_BLUE_BITS})
        glfwWindowHint(channel, 8);
    glfwWindowHint(GLFW_SRGB_CAPABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, decorated);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);

    // The inches are turned into whole pixels by cutting off the fraction: at 96 per inch the
    // width is 1200.
    GLFWwindow* window = glfwCreateWindow(int(float(pixelsPerInch) * k_widthInInches),
                                          int(float(pixelsPerInch) * k_heightInInches), "Tevoran", nullptr, nullptr);
    if (window)
        glfwMakeContextCurrent(window);
    return window;
}

void Present(GLFWwindow* window)
{
    if (std::optional<Picture> icon = LoadPicture("Icon.png"))
    {
        // GLFW takes rows of four bytes, red first, which is how the vector lies in memory. It
        // copies them, so the picture may go at the end of this block.
        const GLFWimage image{icon->size.x, icon->size.y, &icon->pixels.front().r};
        glfwSetWindowIcon(window, 1, &image);
    }
    glfwShowWindow(window);
    glfwFocusWindow(window);
}

ZR::ScreenBufferSizes GetSizes(GLFWwindow* window)
{
    ZR::ScreenBufferSizes sizes;
    glfwGetFramebufferSize(window, &sizes.m_framebufferWidth, &sizes.m_framebufferHeight);
    glfwGetWindowSize(window, &sizes.m_windowWidth, &sizes.m_windowHeight);
    return sizes;
}

bool IsFullscreen(bool embedded)
{
    GLFWwindow* window = glfwGetCurrentContext();
    if (!window)
        return false;
    return embedded ? Platform::IsDetachedFromHost(window) : glfwGetWindowMonitor(window) != nullptr;
}

void SetFullscreen(bool fullscreen, bool embedded)
{
    GLFWwindow* window = glfwGetCurrentContext();
    // Filling the screen twice would overwrite the saved place with the monitor's own rectangle.
    if (!window || fullscreen == IsFullscreen(embedded))
        return;

    if (embedded && fullscreen)
        Platform::DetachFromHost(window);
    else if (embedded)
        Platform::DockIntoHost(window);
    else if (fullscreen)
        FillMonitor(window);
    else
        glfwSetWindowMonitor(window, nullptr, s_windowedPosition.x, s_windowedPosition.y, s_windowedSize.x,
                             s_windowedSize.y, GLFW_DONT_CARE);
}
} // namespace DesktopWindow
