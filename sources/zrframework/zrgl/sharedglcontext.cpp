/*
 * Makes GLX contexts that share objects with the calling thread's current one. Create looks up the
 * current display and context, FindConfig finds the framebuffer configuration of that context, and
 * CreateSharing asks for a new context on it while its own handler catches X errors.
 * s_creationFailed carries the outcome out of that handler, so two creations must not overlap.
 */
#include "zrframework/zrgl/sharedglcontext.h"

#include <epoxy/glx.h>

namespace ZR
{
namespace
{
/// Below 3.0 a context needs a drawable to be current.
constexpr int k_leastMajorVersion = 3;

bool s_creationFailed = false;

/// A context that cannot be created is an X error, which Xlib's own handler would answer by ending the process.
int NoteFailure(Display*, XErrorEvent*)
{
    s_creationFailed = true;
    return 0;
}

GLXFBConfig FindConfig(Display* display, GLXContext context)
{
    int id = 0;
    int screen = 0;
    if (glXQueryContext(display, context, GLX_FBCONFIG_ID, &id) != Success ||
        glXQueryContext(display, context, GLX_SCREEN, &screen) != Success)
        return nullptr;

    const int wanted[] = {GLX_FBCONFIG_ID, id, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, wanted, &count);
    const GLXFBConfig config = count > 0 ? configs[0] : nullptr;
    // Frees the array only; the configuration copied from it stays usable.
    if (configs)
        XFree(configs);
    return epoxy_has_glx_extension(display, screen, "GLX_ARB_create_context") ? config : nullptr;
}

/// Frame thread only, since it borrows Xlib's error handler for a moment.
GLXContext CreateSharing(Display* display, GLXContext shared)
{
    const GLXFBConfig config = FindConfig(display, shared);
    if (!config)
        return nullptr;

    const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, k_leastMajorVersion, GLX_CONTEXT_PROFILE_MASK_ARB,
                              GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, None};
    // Has errors of earlier requests delivered to the previous handler, so that they are not taken
    // for a failed creation.
    XSync(display, False);
    s_creationFailed = false;
    const auto previousHandler = XSetErrorHandler(NoteFailure);
    GLXContext context = glXCreateContextAttribsARB(display, config, shared, True, attributes);
    // Waits for the server, so that an error of the creation arrives while NoteFailure is still
    // installed.
    XSync(display, False);
    XSetErrorHandler(previousHandler);

    // The call can return a context that the server has refused, so the pointer alone does not
    // prove success.
    if (context && s_creationFailed)
        glXDestroyContext(display, context);
    return s_creationFailed ? nullptr : context;
}

class GLXSharedContext final : public SharedGLContext
{
public:
    GLXSharedContext(Display* display, GLXContext context) : m_display(display), m_context(context) {}
    // Uses the display connection, which must still be open; ContextWorkers gives up its pointers
    // without destroying them when it may not be.
    ~GLXSharedContext() override { glXDestroyContext(m_display, m_context); }

    bool MakeCurrent() override { return glXMakeContextCurrent(m_display, None, None, m_context); }
    void Release() override { glXMakeContextCurrent(m_display, None, None, nullptr); }

private:
    Display* m_display;
    GLXContext m_context;
};
} // namespace

std::unique_ptr<SharedGLContext> SharedGLContext::Create()
{
    Display* display = glXGetCurrentDisplay();
    const GLXContext current = display ? glXGetCurrentContext() : nullptr;
    GLXContext context = current ? CreateSharing(display, current) : nullptr;
    if (!context)
        return nullptr;
    return std::make_unique<GLXSharedContext>(display, context);
}
} // namespace ZR
