/*
 * Translates GLFW's callbacks into the application's own events and forwards them. Each input
 * handler finds its target through the window's user pointer, which leads to the driver and from
 * there to the application. The two close callbacks instead decide whether a window survives, by
 * clearing the close flag that GLFW has already set when it calls them.
 */
#include "glfwcallbacks/glfwcallbacks.h"

#include "executiondriver.h"
#include "platform/x11/nativewindow.h"
#include "zrframework/zrassert.h"
#include "zrframework/zrevents/keycodes.h"
#include "zrframework/zrlog.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>

namespace GLFWCallbacks
{
namespace
{
/// GLFW's keys in the order of our codes, from `ZR::KEY_W` on. A letter's GLFW key is its capital.
// clang-format off
constexpr int k_keys[] = {
    'W', 'A', 'S', 'D', 'Q', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P',
    'F', 'G', 'H', 'J', 'K', 'L', 'Z', 'X', 'C', 'V', 'B', 'N', 'M',
    GLFW_KEY_BACKSPACE, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_SPACE, GLFW_KEY_LEFT, GLFW_KEY_RIGHT, GLFW_KEY_UP, GLFW_KEY_DOWN,
    GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL, GLFW_KEY_ESCAPE, GLFW_KEY_COMMA, GLFW_KEY_PERIOD,
    GLFW_KEY_GRAVE_ACCENT, GLFW_KEY_PAGE_UP, GLFW_KEY_PAGE_DOWN,
    GLFW_KEY_F1, GLFW_KEY_F2, GLFW_KEY_F3, GLFW_KEY_F4, GLFW_KEY_F5, GLFW_KEY_F6,
    GLFW_KEY_F7, GLFW_KEY_F8, GLFW_KEY_F9, GLFW_KEY_F10, GLFW_KEY_F11, GLFW_KEY_F12,
    GLFW_KEY_KP_1, GLFW_KEY_KP_2, GLFW_KEY_KP_3, GLFW_KEY_KP_4, GLFW_KEY_KP_5,
    GLFW_KEY_KP_6, GLFW_KEY_KP_7, GLFW_KEY_KP_8, GLFW_KEY_KP_9};
// clang-format on
static_assert(ZR::KEY_W + std::size(k_keys) - 1 == ZR::KEY_KEYPAD_9);

// The pointer is not checked, so it must be set before events are polled for this window.
ExecutionDriver& GetDriver(GLFWwindow* window)
{
    return *static_cast<ExecutionDriver*>(glfwGetWindowUserPointer(window));
}

qzApplication& GetApp(GLFWwindow* window) { return *GetDriver(window).GetApp(); }

ZR::KeyAction ToKeyAction(int action)
{
    if (action == GLFW_REPEAT)
        return ZR::ACTION_REPEATED;
    return action == GLFW_PRESS ? ZR::ACTION_PRESSED : ZR::ACTION_RELEASED;
}

// Tests from special to general. A key unknown to GLFW is passed on by its scan code, Alt+P
// becomes the profiler's hot key, and the rest is looked up: S has index 2 in the table and
// becomes `KEY_W` + 2. Keys not in the table are ignored.
void OnKey(GLFWwindow* window, int key, int scanCode, int action, int modifiers)
{
    if (key == GLFW_KEY_UNKNOWN)
        GetApp(window).OnHotKey(scanCode);
    else if (key == GLFW_KEY_P && action == GLFW_PRESS && (modifiers & GLFW_MOD_ALT))
        GetApp(window).OnHotKey(qzApplication::k_profilerHotKey);
    else if (const int* found = std::ranges::find(k_keys, key); found != std::end(k_keys))
        GetApp(window).OnKeyPressed({ZR::KEY_W + int(found - k_keys), key, ToKeyAction(action)});
}

void OnMouseButton(GLFWwindow* window, int button, int action, int)
{
    // Left, right and middle are 0, 1 and 2 and pass through unchanged; extra buttons become
    // unknown.
    GetApp(window).OnMousePressed({button <= GLFW_MOUSE_BUTTON_MIDDLE ? button : ZR::KEY_UNKNOWN, ToKeyAction(action)});
}

void OnCursorPosition(GLFWwindow* window, double x, double y)
{
    ZR::BasicEvents::OnMouseMoveEvent event{float(x), float(y)};
    // The window's size is in the same screen coordinates as the cursor; the framebuffer's size
    // can differ on scaled displays.
    glfwGetWindowSize(window, &event.width, &event.height);
    GetApp(window).OnMouseMove(event);
}
} // namespace

void OnError(int code, const char* description)
{
    QZERROR("GLFW Error: %d, %s", code, description);
    // These two codes mean that the requested context cannot be had, which the user must be told;
    // other errors are only logged.
    if (code == GLFW_API_UNAVAILABLE || code == GLFW_VERSION_UNAVAILABLE)
    {
        NotificationMessage("Tevoran rendering is not supported by your graphics drivers. Make sure your drivers are "
                            "up-to-date and that you are using a compatible GPU."
                            "\n\nYou may still create and manage projects, but rendering and VR will be disabled.");
    }
}

void InstallInputCallbacks(GLFWwindow* window)
{
    glfwSetMouseButtonCallback(window, OnMouseButton);
    glfwSetCursorPosCallback(window, OnCursorPosition);
    glfwSetKeyCallback(window, OnKey);
    // Only the vertical offset is forwarded.
    glfwSetScrollCallback(window,
                          [](GLFWwindow* source, double, double y) { GetApp(source).OnScrollEvent({float(y)}); });
    // Delivers Unicode code points after the keyboard layout has been applied, unlike the key
    // callback, which reports physical keys.
    glfwSetCharCallback(window,
                        [](GLFWwindow* source, unsigned character) { GetApp(source).OnCharEvent({character}); });
    glfwSetWindowIconifyCallback(window, [](GLFWwindow* source, int on) { GetApp(source).OnIconifyEvent(on); });
}

void OnCloseDockBack(GLFWwindow* window)
{
    // If docking does not succeed, the flag stays set and the window closes.
    if (Platform::DockIntoHost(window))
        glfwSetWindowShouldClose(window, GLFW_FALSE);
}

void OnCloseToBackground(GLFWwindow* window)
{
    GetApp(window).CloseOpenedProject();
    GetDriver(window).BringBackground();
    // Without this the window would count as closing although the application goes on in the
    // background.
    glfwSetWindowShouldClose(window, GLFW_FALSE);
}
} // namespace GLFWCallbacks
