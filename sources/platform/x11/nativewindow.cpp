#include "platform/x11/nativewindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>
#include <vector>

// Declared here because GLFW's native header would bring in the Xrandr headers for other functions.
extern "C" Display* glfwGetX11Display();
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace Platform
{
namespace
{
/// The hosts of the detached windows. Frame thread only.
std::map<Window, Window> s_hosts;

Window GetParent(Display* display, Window window)
{
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
        XFree(children);
    return parent;
}

void Fill(Display* display, Window window, Window parent)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, parent, &attributes))
        return;
    XReparentWindow(display, window, parent, 0, 0);
    XMoveResizeWindow(display, window, 0, 0, attributes.width, attributes.height);
    XSync(display, False);
}

class X11PictureWindow final : public PictureWindow
{
public:
    X11PictureWindow(Display* display, const XVisualInfo& visual, int width, int height,
                     std::span<const uint32_t> pixels)
        : m_display(display)
    {
        const Window root = DefaultRootWindow(display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.colormap = XCreateColormap(display, root, visual.visual, AllocNone);
        // As the background, the picture is repainted by the server while this process is busy starting.
        attributes.background_pixmap = Upload(visual, width, height, pixels);
        m_window = XCreateWindow(display, root, (DisplayWidth(display, visual.screen) - width) / 2,
                                 (DisplayHeight(display, visual.screen) - height) / 2, width, height, 0, visual.depth,
                                 InputOutput, visual.visual,
                                 CWOverrideRedirect | CWColormap | CWBackPixmap | CWBorderPixel, &attributes);
        XStoreName(display, m_window, "SplashWindow");
    }

    /// Closing the connection frees all that was created on it.
    ~X11PictureWindow() override { XCloseDisplay(m_display); }

    void Show() override
    {
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
    }

private:
    Pixmap Upload(const XVisualInfo& visual, int width, int height, std::span<const uint32_t> pixels) const
    {
        std::vector<uint32_t> copy(pixels.begin(), pixels.end());
        XImage* image = XCreateImage(m_display, visual.visual, visual.depth, ZPixmap, 0,
                                     reinterpret_cast<char*>(copy.data()), width, height, 32, 0);
        const Pixmap pixmap = XCreatePixmap(m_display, DefaultRootWindow(m_display), width, height, visual.depth);
        const GC context = XCreateGC(m_display, pixmap, 0, nullptr);
        XPutImage(m_display, pixmap, context, image, 0, 0, 0, 0, width, height);
        XFreeGC(m_display, context);
        image->data = nullptr;
        XDestroyImage(image);
        return pixmap;
    }

    Display* m_display;
    Window m_window;
};
} // namespace

void* GetNativeHandle(GLFWwindow* window) { return reinterpret_cast<void*>(glfwGetX11Window(window)); }

void DetachFromHost(GLFWwindow* window)
{
    Display* display = glfwGetX11Display();
    const Window child = glfwGetX11Window(window);
    const Window parent = GetParent(display, child);
    if (parent == None || parent == DefaultRootWindow(display) || s_hosts.contains(child))
        return;
    s_hosts[child] = parent;
    Fill(display, child, DefaultRootWindow(display));
}

bool IsDetachedFromHost(GLFWwindow* window) { return s_hosts.contains(glfwGetX11Window(window)); }

bool DockIntoHost(GLFWwindow* window)
{
    const auto host = s_hosts.extract(glfwGetX11Window(window));
    if (host)
        Fill(glfwGetX11Display(), host.key(), host.mapped());
    return bool(host);
}

std::unique_ptr<PictureWindow> PictureWindow::Create(int width, int height, std::span<const uint32_t> pixels)
{
    // GLFW uses Xlib from several threads later, and this has to be the first Xlib call.
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;

    XVisualInfo visual{};
    for (const int depth : {32, 24})
    {
        if (XMatchVisualInfo(display, DefaultScreen(display), depth, TrueColor, &visual))
            return std::make_unique<X11PictureWindow>(display, visual, width, height, pixels);
    }
    XCloseDisplay(display);
    return nullptr;
}
} // namespace Platform
