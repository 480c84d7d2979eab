/*
 * Connects OpenXR to GLX and OpenGL. CreateInstance enables the OpenGL extension, on which the
 * rest depends; CreateSession then checks the OpenGL version and binds the session to the GLX
 * context current on the calling thread. GetTextures lists the OpenGL textures behind a swapchain
 * of that session.
 */
#include "zrframework/zrvr/openxr/xrplatform.h"

#include <epoxy/glx.h>

#include <cstdlib>

#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#include <openxr/openxr_platform.h>

namespace ZR::VR::XR
{
namespace
{
/// A runtime refuses a session to an application that has not asked for these.
void CheckGraphicsRequirements(XrInstance instance, XrSystemId system)
{
    // The loader does not export extension functions, so this one is looked up through the
    // instance.
    PFN_xrGetOpenGLGraphicsRequirementsKHR getRequirements = nullptr;
    XR_CHECKED(xrGetInstanceProcAddr, instance, "xrGetOpenGLGraphicsRequirementsKHR",
               reinterpret_cast<PFN_xrVoidFunction*>(&getRequirements));
    auto requirements = Make<XrGraphicsRequirementsOpenGLKHR>(XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR);
    Check(getRequirements(instance, system, &requirements), "xrGetOpenGLGraphicsRequirementsKHR");

    const int version = epoxy_gl_version();
    // epoxy gives the version as one number, so 46 splits into 4 and 6. XR_MAKE_VERSION puts the
    // major number in the highest bits, which makes a plain comparison right: 4.6 passes a minimum
    // of 4.5, and 3.3 does not.
    if (XR_MAKE_VERSION(uint64_t(version / 10), uint64_t(version % 10), 0) < requirements.minApiVersionSupported)
        throw Error("The OpenXR runtime needs a later version of OpenGL");
}

XrGraphicsBindingOpenGLXlibKHR DescribeCurrentContext()
{
    auto binding = Make<XrGraphicsBindingOpenGLXlibKHR>(XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR);
    binding.glxContext = glXGetCurrentContext();
    if (!binding.glxContext)
        throw Error("OpenXR needs a GLX context");
    binding.xDisplay = glXGetCurrentDisplay();
    binding.glxDrawable = glXGetCurrentDrawable();

    int screen = 0;
    // The 0 is replaced by the context's own configuration ID below, and None ends the list.
    // Asking by ID makes glXChooseFBConfig ignore other attributes and find just that
    // configuration.
    int wanted[] = {GLX_FBCONFIG_ID, 0, None};
    glXQueryContext(binding.xDisplay, binding.glxContext, GLX_SCREEN, &screen);
    glXQueryContext(binding.xDisplay, binding.glxContext, GLX_FBCONFIG_ID, &wanted[1]);
    int count = 0;
    const std::unique_ptr<GLXFBConfig[], Deleter<XFree>> configs(
        glXChooseFBConfig(binding.xDisplay, screen, wanted, &count));
    if (!configs || count == 0)
        throw Error("The GLX context has no framebuffer configuration");

    int visual = 0;
    glXGetFBConfigAttrib(binding.xDisplay, configs[0], GLX_VISUAL_ID, &visual);
    // Only the array is freed when this function returns; the configuration handle copied from it
    // stays valid.
    binding.glxFBConfig = configs[0];
    binding.visualid = uint32_t(visual);
    return binding;
}
} // namespace

// The final 0 given to setenv keeps a value that the user has already set. A runtime without the
// OpenGL extension makes xrCreateInstance fail, which throws.
Instance CreateInstance()
{
    // Having no runtime is ordinary, but the loader would fill the console with it.
    setenv("XR_LOADER_DEBUG", "none", 0);

    const char* extension = XR_KHR_OPENGL_ENABLE_EXTENSION_NAME;
    auto info = Make<XrInstanceCreateInfo>(XR_TYPE_INSTANCE_CREATE_INFO);
    info.applicationInfo = {"Tevoran", 1, "Tevoran", 1, XR_MAKE_VERSION(1, 0, 0)};
    info.enabledExtensionCount = 1;
    info.enabledExtensionNames = &extension;

    XrInstance instance = XR_NULL_HANDLE;
    XR_CHECKED(xrCreateInstance, &info, &instance);
    return Instance(instance);
}

Session CreateSession(XrInstance instance, XrSystemId system)
{
    CheckGraphicsRequirements(instance, system);
    // The session info points to this binding, so it has to live until xrCreateSession returns.
    const XrGraphicsBindingOpenGLXlibKHR binding = DescribeCurrentContext();
    const XrSessionCreateInfo info{XR_TYPE_SESSION_CREATE_INFO, &binding, 0, system};

    XrSession session = XR_NULL_HANDLE;
    XR_CHECKED(xrCreateSession, instance, &info, &session);
    return Session(session);
}

std::vector<uint32_t> GetTextures(XrSwapchain swapchain)
{
    const auto list = [&](uint32_t capacity, uint32_t* count, XrSwapchainImageOpenGLKHR* images) {
        return xrEnumerateSwapchainImages(swapchain, capacity, count,
                                          reinterpret_cast<XrSwapchainImageBaseHeader*>(images));
    };
    // The runtime expects the type tag in each element before it fills the array.
    const auto blank = Make<XrSwapchainImageOpenGLKHR>(XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR);

    std::vector<uint32_t> textures;
    // The order is kept, so the index that the runtime gives for an acquired image also finds its
    // texture here. The textures belong to the swapchain.
    for (const XrSwapchainImageOpenGLKHR& image : Enumerate("xrEnumerateSwapchainImages", blank, list))
        textures.push_back(image.image);
    return textures;
}
} // namespace ZR::VR::XR
