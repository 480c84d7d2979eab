/*
 * Implements an OpenXR runtime that lives in the test process. The loader calls the exported
 * function at the end of the file, gets GetInstanceProcAddr from it, and finds the other entry
 * points by name. They work on the shared TestRuntime: tests steer it through the states, profile
 * and inputs, and read back frames, eye pictures and vibrations. Calls must come in OpenXR's
 * order: the session becomes ready, is begun and reaches focus, and a frame is waited for, begun
 * and ended. A call out of order is noted in faults and refused.
 */
#include "testruntime.h"

#include <epoxy/glx.h>

#include <algorithm>
#include <cstring>
#include <utility>

#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#include <openxr/openxr_platform.h>

// Built at the first call, so g_test can already bind to it while this library's globals are being
// set up.
TestRuntime& GetTestRuntime()
{
    static TestRuntime runtime;
    return runtime;
}

// OpenXR's headers declare the handles as pointers to structs of these names without defining
// them. Defining them here lets the entry points reach their data straight through the handle.
struct XrAction_T
{
    XrActionType type;
    /// Input paths, by interaction profile.
    std::multimap<std::string, std::string> bindings;
};

struct XrActionSet_T
{
    // A deque, because the handles point into it: adding at its end leaves the earlier actions
    // where they are. Actions die with their set and are not counted as handles.
    std::deque<XrAction_T> actions;
};

// The pose is pointed to, not copied, so a test that moves the head or the aim moves the existing
// spaces too.
struct XrSpace_T
{
    /// Null for the stage.
    const XrPosef* pose;
};

struct XrSwapchain_T
{
    // An image goes from Released to Acquired to Awaited and back to Released.
    enum Step
    {
        Released,
        Acquired,
        Awaited
    };

    std::array<GLuint, 3> textures{};
    // Stays -1 until the first image is acquired, which lets EndFrame tell a chain that was never
    // used.
    int current = -1;
    Step step = Released;
};

struct XrSession_T
{
    // A frame goes from Ended to Awaited to Begun and back to Ended.
    enum Step
    {
        Ended,
        Awaited,
        Begun
    };

    XrSessionState state = XR_SESSION_STATE_UNKNOWN;
    bool isRunning = false;
    bool hasActions = false;
    // What the application was last told. It starts empty, so a test without controllers causes no
    // event.
    std::string announcedProfile;
    Step step = Ended;
    XrTime displayTime = 0;
};

struct XrInstance_T
{
    bool wereRequirementsAsked = false;
    XrSession session = nullptr;
    // A path is an index into this list. The empty text takes index 0, which is XR_NULL_PATH, so
    // an empty profile reads as none.
    std::vector<std::string> paths{""};
};

namespace
{
TestRuntime& g_test = GetTestRuntime();
XrInstance g_instance = nullptr;

// Works only in functions that return an XrResult. The text of the condition goes into faults
// after the name of the function, so a failure inside List is filed under List and not under its
// caller.
#define REQUIRE(condition)                                                                                             \
    if (!(condition))                                                                                                  \
    return g_test.faults.push_back(std::string(__func__) + ": " #condition), XR_ERROR_CALL_ORDER_INVALID

template <class T>
XrResult Create(T** handle, T value = {})
{
    *handle = new T(std::move(value));
    // The tests expect this count to be back at zero when the application has gone.
    ++g_test.liveHandles;
    return XR_SUCCESS;
}

template <class T>
XrResult Destroy(T* handle)
{
    delete handle;
    --g_test.liveHandles;
    return XR_SUCCESS;
}

template <class T>
XrResult List(uint32_t capacity, uint32_t* count, T* items, std::initializer_list<T> values)
{
    *count = uint32_t(values.size());
    // OpenXR lists are asked for twice. Capacity 0 returns just the count and leaves items alone,
    // so it may be null. For three values, a capacity of 3 or more copies them and a capacity of 2
    // is a fault.
    REQUIRE(capacity == 0 || capacity >= *count);
    std::copy_n(values.begin(), capacity ? *count : 0, items);
    return XR_SUCCESS;
}

// The instance and the system.

XrResult EnumerateInstanceExtensionProperties(const char*, uint32_t capacity, uint32_t* count,
                                              XrExtensionProperties* items)
{
    return List(capacity, count, items,
                {{XR_TYPE_EXTENSION_PROPERTIES, nullptr, XR_KHR_OPENGL_ENABLE_EXTENSION_NAME, 1}});
}

XrResult CreateInstance(const XrInstanceCreateInfo* info, XrInstance* instance)
{
    // One instance at a time, with the OpenGL extension as the one thing asked for.
    REQUIRE(!g_instance && info->enabledExtensionCount == 1);
    Create(&g_instance);
    *instance = g_instance;
    return XR_SUCCESS;
}

XrResult DestroyInstance(XrInstance instance)
{
    // Cleared so that the application can create a new instance later, as it does after a lost
    // session.
    g_instance = nullptr;
    return Destroy(instance);
}

XrResult GetSystem(XrInstance, const XrSystemGetInfo*, XrSystemId* system)
{
    *system = 1;
    return g_test.hasHeadset ? XR_SUCCESS : XR_ERROR_FORM_FACTOR_UNAVAILABLE;
}

XrResult GetOpenGLGraphicsRequirementsKHR(XrInstance instance, XrSystemId, XrGraphicsRequirementsOpenGLKHR* versions)
{
    // CreateSession insists on this flag, since OpenXR demands that the requirements be asked for
    // first.
    instance->wereRequirementsAsked = true;
    versions->minApiVersionSupported = XR_MAKE_VERSION(4, 3, 0);
    versions->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
    return XR_SUCCESS;
}

XrResult EnumerateViewConfigurationViews(XrInstance, XrSystemId, XrViewConfigurationType, uint32_t capacity,
                                         uint32_t* count, XrViewConfigurationView* items)
{
    const XrViewConfigurationView view{
        XR_TYPE_VIEW_CONFIGURATION_VIEW, nullptr, TestRuntime::k_eyeWidth, 4096, TestRuntime::k_eyeHeight, 4096, 1, 1};
    // Both eyes recommend the same size.
    return List(capacity, count, items, {view, view});
}

XrResult StringToPath(XrInstance instance, const char* text, XrPath* path)
{
    *path = XrPath(std::ranges::find(instance->paths, text) - instance->paths.begin());
    // A text that was not found yields the old size of the list, which is the index it gets when
    // it is added. The same text therefore keeps the same path.
    if (*path == instance->paths.size())
        instance->paths.push_back(text);
    return XR_SUCCESS;
}

// The session.

XrResult CreateSession(XrInstance instance, const XrSessionCreateInfo* info, XrSession* session)
{
    // The binding must be the first struct in the chain, as the chain is not followed any further.
    const auto* binding = static_cast<const XrGraphicsBindingOpenGLXlibKHR*>(info->next);
    REQUIRE(instance->wereRequirementsAsked);
    REQUIRE(binding && binding->type == XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR);
    REQUIRE(binding->xDisplay && binding->visualid && binding->glxFBConfig && binding->glxDrawable);
    // The swapchain textures are created in whatever context is current, so it has to be the
    // application's own.
    REQUIRE(binding->glxContext == glXGetCurrentContext());

    // A new session first reports idle and then ready. This replaces any states that were still
    // waiting.
    g_test.nextStates = {XR_SESSION_STATE_IDLE, XR_SESSION_STATE_READY};
    Create(session);
    instance->session = *session;
    return XR_SUCCESS;
}

XrResult DestroySession(XrSession session)
{
    g_instance->session = nullptr;
    return Destroy(session);
}

XrResult PollEvent(XrInstance instance, XrEventDataBuffer* buffer)
{
    // The runtime overwrites the type with that of the event, so the caller has to reset it before
    // each poll.
    REQUIRE(buffer->type == XR_TYPE_EVENT_DATA_BUFFER);
    const XrSession session = instance->session;
    if (!g_test.nextStates.empty())
    {
        // The state changes when the event is delivered, not when it is queued, so the checks
        // elsewhere go by what the application has been told.
        session->state = g_test.nextStates.front();
        g_test.nextStates.pop_front();
        const XrEventDataSessionStateChanged event{XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED, nullptr, session,
                                                   session->state, 1};
        std::memcpy(buffer, &event, sizeof event);
        return XR_SUCCESS;
    }
    // The exchange marks the profile as announced, so a change is reported once. While the session
    // is not running it is not evaluated, and the change waits until it is.
    if (session->isRunning && std::exchange(session->announcedProfile, g_test.profile) != g_test.profile)
    {
        buffer->type = XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED;
        return XR_SUCCESS;
    }
    return XR_EVENT_UNAVAILABLE;
}

XrResult BeginSession(XrSession session, const XrSessionBeginInfo*)
{
    REQUIRE(session->state == XR_SESSION_STATE_READY && !session->isRunning);
    session->isRunning = true;
    // The next three polls take the session to focus, without which inputs are inactive.
    g_test.nextStates = {XR_SESSION_STATE_SYNCHRONIZED, XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_FOCUSED};
    return XR_SUCCESS;
}

XrResult EndSession(XrSession session)
{
    // Ending is refused while a frame is still waited for or open.
    REQUIRE(session->state == XR_SESSION_STATE_STOPPING && session->step == session->Ended);
    session->isRunning = false;
    return XR_SUCCESS;
}

// Spaces.

XrResult EnumerateReferenceSpaces(XrSession, uint32_t capacity, uint32_t* count, XrReferenceSpaceType* items)
{
    return List(capacity, count, items,
                {XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL, XR_REFERENCE_SPACE_TYPE_STAGE});
}

XrResult CreateReferenceSpace(XrSession, const XrReferenceSpaceCreateInfo* info, XrSpace* space)
{
    // The local space is offered in the list but is a fault to create: with a stage on offer, the
    // application has to take the stage.
    REQUIRE(info->referenceSpaceType != XR_REFERENCE_SPACE_TYPE_LOCAL);
    return Create(space, {info->referenceSpaceType == XR_REFERENCE_SPACE_TYPE_VIEW ? &g_test.head : nullptr});
}

XrResult CreateActionSpace(XrSession, const XrActionSpaceCreateInfo* info, XrSpace* space)
{
    REQUIRE(info->action->type == XR_ACTION_TYPE_POSE_INPUT);
    // Both hands share one aim, whichever hand the space was asked for.
    return Create(space, {&g_test.aim});
}

XrResult LocateSpace(XrSpace space, XrSpace base, XrTime time, XrSpaceLocation* location)
{
    // A moving space can be located only relative to the stage, and only for the display time of
    // the latest WaitFrame.
    REQUIRE(space->pose && !base->pose && time == g_instance->session->displayTime);
    location->locationFlags = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;
    location->pose = *space->pose;
    return XR_SUCCESS;
}

/// The eyes lie along x, whichever way the head is turned.
XrResult LocateViews(XrSession session, const XrViewLocateInfo* info, XrViewState* state, uint32_t capacity,
                     uint32_t* count, XrView* views)
{
    REQUIRE(!info->space->pose && info->displayTime == session->displayTime);
    state->viewStateFlags = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT;

    constexpr XrFovf fov = TestRuntime::k_fov;
    XrView left{XR_TYPE_VIEW, nullptr, g_test.head, fov};
    // The right eye's view mirrors the left's: angles of -0.9 and 0.7 on the left become -0.7 and
    // 0.9 on the right.
    XrView right{XR_TYPE_VIEW, nullptr, g_test.head, {-fov.angleRight, -fov.angleLeft, fov.angleUp, fov.angleDown}};
    left.pose.position.x -= TestRuntime::k_eyeDistance / 2;
    right.pose.position.x += TestRuntime::k_eyeDistance / 2;
    return List(capacity, count, views, {left, right});
}

// Images and frames.

XrResult EnumerateSwapchainFormats(XrSession, uint32_t capacity, uint32_t* count, int64_t* items)
{
    // The accepted format comes second, so an application that simply takes the first one fails in
    // CreateSwapchain.
    return List<int64_t>(capacity, count, items, {GL_RGBA16F, GL_SRGB8_ALPHA8});
}

XrResult CreateSwapchain(XrSession, const XrSwapchainCreateInfo* info, XrSwapchain* swapchain)
{
    REQUIRE(info->format == GL_SRGB8_ALPHA8 && info->sampleCount == 1 && info->faceCount == 1);
    XrSwapchain_T chain;
    glCreateTextures(GL_TEXTURE_2D, GLsizei(chain.textures.size()), chain.textures.data());
    for (const GLuint texture : chain.textures)
        glTextureStorage2D(texture, 1, GLenum(info->format), GLsizei(info->width), GLsizei(info->height));
    // The handle gets a copy of the texture names. The textures themselves live until
    // DestroySwapchain deletes them.
    return Create(swapchain, chain);
}

XrResult DestroySwapchain(XrSwapchain swapchain)
{
    glDeleteTextures(GLsizei(swapchain->textures.size()), swapchain->textures.data());
    return Destroy(swapchain);
}

XrResult EnumerateSwapchainImages(XrSwapchain swapchain, uint32_t capacity, uint32_t* count,
                                  XrSwapchainImageBaseHeader* items)
{
    const auto image = [&](int i) {
        return XrSwapchainImageOpenGLKHR{XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR, nullptr, swapchain->textures[i]};
    };
    // The caller must have set the type of its structs before they are filled in.
    REQUIRE(capacity == 0 || items->type == XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR);
    return List(capacity, count, reinterpret_cast<XrSwapchainImageOpenGLKHR*>(items), {image(0), image(1), image(2)});
}

XrResult AcquireSwapchainImage(XrSwapchain swapchain, const XrSwapchainImageAcquireInfo*, uint32_t* index)
{
    // The exchange moves the step on even when the check fails, so a single mistake need not make
    // the later calls fail as well.
    REQUIRE(std::exchange(swapchain->step, swapchain->Acquired) == swapchain->Released);
    // Goes round the three images: from -1 to 0, 1, 2 and back to 0.
    swapchain->current = (swapchain->current + 1) % int(swapchain->textures.size());
    *index = uint32_t(swapchain->current);
    return XR_SUCCESS;
}

XrResult WaitSwapchainImage(XrSwapchain swapchain, const XrSwapchainImageWaitInfo*)
{
    REQUIRE(std::exchange(swapchain->step, swapchain->Awaited) == swapchain->Acquired);
    return XR_SUCCESS;
}

XrResult ReleaseSwapchainImage(XrSwapchain swapchain, const XrSwapchainImageReleaseInfo*)
{
    REQUIRE(std::exchange(swapchain->step, swapchain->Released) == swapchain->Awaited);
    return XR_SUCCESS;
}

XrResult WaitFrame(XrSession session, const XrFrameWaitInfo*, XrFrameState* frame)
{
    // In nanoseconds: a ninetieth of a second.
    constexpr XrDuration k_period = 11'111'111;
    // Tested before the order of calls, so that a loss staged by a test is not noted as a fault.
    if (g_test.isSessionLost)
        return XR_ERROR_SESSION_LOST;
    REQUIRE(session->isRunning && std::exchange(session->step, session->Awaited) == session->Ended);
    // The clock moves on by one period for each frame, and the call returns without waiting.
    frame->predictedDisplayTime = session->displayTime += k_period;
    frame->predictedDisplayPeriod = k_period;
    // A session that is running but not yet visible still has to go through its frames, without
    // drawing.
    frame->shouldRender = session->state == XR_SESSION_STATE_VISIBLE || session->state == XR_SESSION_STATE_FOCUSED;
    return XR_SUCCESS;
}

XrResult BeginFrame(XrSession session, const XrFrameBeginInfo*)
{
    REQUIRE(std::exchange(session->step, session->Begun) == session->Awaited);
    ++g_test.framesBegun;
    return XR_SUCCESS;
}

XrResult EndFrame(XrSession session, const XrFrameEndInfo* info)
{
    REQUIRE(std::exchange(session->step, session->Ended) == session->Begun);
    // The frame must be ended with the time that WaitFrame handed out for it.
    REQUIRE(info->displayTime == session->displayTime);
    ++g_test.framesEnded;
    // A frame without layers is ended but not shown, so framesShown can stay behind framesEnded.
    if (info->layerCount == 0)
        return XR_SUCCESS;

    const auto& layer = reinterpret_cast<const XrCompositionLayerProjection&>(*info->layers[0]);
    REQUIRE(layer.type == XR_TYPE_COMPOSITION_LAYER_PROJECTION && layer.viewCount == 2 && !layer.space->pose);
    // The left eye must come first, and its view must still have the left eye's own angles.
    REQUIRE(layer.views[0].pose.position.x < layer.views[1].pose.position.x);
    REQUIRE(layer.views[0].fov.angleLeft == TestRuntime::k_fov.angleLeft);
    for (int eye = 0; eye < 2; ++eye)
    {
        const XrSwapchainSubImage& image = layer.views[eye].subImage;
        // An image may be submitted only after its release. The current index still names it then,
        // because it changes at the next acquire.
        REQUIRE(image.swapchain->current >= 0 && image.swapchain->step == image.swapchain->Released);
        std::vector<uint8_t>& pixels = g_test.eyes[eye];
        // Four bytes a pixel, so 100 by 80 pixels take 32000. The whole texture is read, so the
        // submitted rectangle has to cover all of it. Its bottom row comes first.
        pixels.resize(size_t(4) * image.imageRect.extent.width * image.imageRect.extent.height);
        glGetTextureImage(image.swapchain->textures[image.swapchain->current], 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          GLsizei(pixels.size()), pixels.data());
    }
    ++g_test.framesShown;
    return XR_SUCCESS;
}

// Actions.

XrResult CreateActionSet(XrInstance, const XrActionSetCreateInfo*, XrActionSet* set) { return Create(set); }

XrResult CreateAction(XrActionSet set, const XrActionCreateInfo* info, XrAction* action)
{
    // OpenXR fixes the actions once they are attached to a session, so new actions and bindings
    // have to come before that.
    REQUIRE(!g_instance->session || !g_instance->session->hasActions);
    *action = &set->actions.emplace_back(XrAction_T{info->actionType, {}});
    return XR_SUCCESS;
}

XrResult SuggestInteractionProfileBindings(XrInstance instance, const XrInteractionProfileSuggestedBinding* info)
{
    REQUIRE(!instance->session || !instance->session->hasActions);
    const std::string& profile = instance->paths.at(info->interactionProfile);
    g_test.suggestedProfiles.insert(profile);
    for (uint32_t i = 0; i < info->countSuggestedBindings; ++i)
    {
        const XrActionSuggestedBinding& binding = info->suggestedBindings[i];
        // Bindings of all suggested profiles are kept side by side, and the profile that a test
        // sets picks among them later.
        binding.action->bindings.emplace(profile, instance->paths.at(binding.binding));
    }
    return XR_SUCCESS;
}

XrResult AttachSessionActionSets(XrSession session, const XrSessionActionSetsAttachInfo*)
{
    // The exchange returns the former value, so a second attachment is a fault.
    REQUIRE(!std::exchange(session->hasActions, true));
    return XR_SUCCESS;
}

XrResult GetCurrentInteractionProfile(XrSession session, XrPath, XrInteractionProfileState* state)
{
    REQUIRE(session->hasActions);
    // Both hands always report the same profile, and an empty one comes back as path 0.
    return StringToPath(g_instance, g_test.profile.c_str(), &state->interactionProfile);
}

XrResult SyncActions(XrSession session, const XrActionsSyncInfo*)
{
    REQUIRE(session->hasActions && session->isRunning);
    // XR_SESSION_NOT_FOCUSED is one of OpenXR's success codes, not an error.
    return session->state == XR_SESSION_STATE_FOCUSED ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}

/// The path that the action is bound to on that hand; empty if there is none.
std::string FindBinding(XrAction action, XrPath hand)
{
    // Equal keys keep the order in which they were added, so the first suggestion for the hand
    // wins. For "/user/hand/left", a binding to "/user/hand/left/input/trackpad/click" fits. Path
    // 0 is an empty prefix and fits any binding.
    for (auto [binding, end] = action->bindings.equal_range(g_test.profile); binding != end; ++binding)
    {
        if (binding->second.starts_with(g_instance->paths.at(hand)))
            return binding->second;
    }
    return {};
}

template <XrActionType Type, class State>
XrResult GetActionState(XrSession session, const XrActionStateGetInfo* info, State* state)
{
    REQUIRE(info->action->type == Type);
    const std::string path = FindBinding(info->action, info->subactionPath);
    state->isActive = !path.empty() && session->state == XR_SESSION_STATE_FOCUSED;
    // An input that no test has set reads as zero, because the lookup adds an empty entry.
    // Booleans and floats use x alone. A boolean is an integer in OpenXR, so 1 is true while 0.5
    // is cut to 0.
    if constexpr (Type == XR_ACTION_TYPE_VECTOR2F_INPUT)
        state->currentState = g_test.inputs[path];
    else
        state->currentState = decltype(state->currentState)(g_test.inputs[path].x);
    return XR_SUCCESS;
}

XrResult ApplyHapticFeedback(XrSession, const XrHapticActionInfo* info, const XrHapticBaseHeader* feedback)
{
    REQUIRE(feedback->type == XR_TYPE_HAPTIC_VIBRATION);
    // Stores the path and the duration in nanoseconds. An action without a binding on that hand is
    // stored with an empty path.
    g_test.vibrations.emplace_back(FindBinding(info->action, info->subactionPath),
                                   reinterpret_cast<const XrHapticVibration*>(feedback)->duration);
    return XR_SUCCESS;
}

// These give the template instances the plain names that ENTRY needs.
constexpr auto DestroySpace = Destroy<XrSpace_T>;
constexpr auto DestroyActionSet = Destroy<XrActionSet_T>;
constexpr auto GetActionStateBoolean = GetActionState<XR_ACTION_TYPE_BOOLEAN_INPUT, XrActionStateBoolean>;
constexpr auto GetActionStateFloat = GetActionState<XR_ACTION_TYPE_FLOAT_INPUT, XrActionStateFloat>;
constexpr auto GetActionStateVector2f = GetActionState<XR_ACTION_TYPE_VECTOR2F_INPUT, XrActionStateVector2f>;

XrResult GetInstanceProcAddr(XrInstance, const char* name, PFN_xrVoidFunction* function)
{
    // clang-format off
#define ENTRY(name) {"xr" #name, reinterpret_cast<PFN_xrVoidFunction>(PFN_xr##name{name})}
    // The braces in ENTRY convert each function to its official type before the cast, so a wrong
    // signature does not compile.
    static const std::map<std::string, PFN_xrVoidFunction> k_functions = {
        ENTRY(GetInstanceProcAddr), ENTRY(EnumerateInstanceExtensionProperties), ENTRY(CreateInstance),
        ENTRY(DestroyInstance), ENTRY(GetSystem), ENTRY(GetOpenGLGraphicsRequirementsKHR),
        ENTRY(EnumerateViewConfigurationViews), ENTRY(StringToPath), ENTRY(CreateSession), ENTRY(DestroySession),
        ENTRY(PollEvent), ENTRY(BeginSession), ENTRY(EndSession), ENTRY(EnumerateReferenceSpaces),
        ENTRY(CreateReferenceSpace), ENTRY(CreateActionSpace), ENTRY(DestroySpace), ENTRY(LocateSpace),
        ENTRY(LocateViews), ENTRY(EnumerateSwapchainFormats), ENTRY(CreateSwapchain), ENTRY(DestroySwapchain),
        ENTRY(EnumerateSwapchainImages), ENTRY(AcquireSwapchainImage), ENTRY(WaitSwapchainImage),
        ENTRY(ReleaseSwapchainImage), ENTRY(WaitFrame), ENTRY(BeginFrame), ENTRY(EndFrame), ENTRY(CreateActionSet),
        ENTRY(DestroyActionSet), ENTRY(CreateAction), ENTRY(SuggestInteractionProfileBindings),
        ENTRY(AttachSessionActionSets), ENTRY(GetCurrentInteractionProfile), ENTRY(SyncActions),
        ENTRY(GetActionStateBoolean), ENTRY(GetActionStateFloat), ENTRY(GetActionStateVector2f),
        ENTRY(ApplyHapticFeedback)};
    // clang-format on

    const auto found = k_functions.find(name);
    *function = found == k_functions.end() ? nullptr : found->second;
    // An unknown name leaves a null pointer as well as the error.
    return *function ? XR_SUCCESS : XR_ERROR_FUNCTION_UNSUPPORTED;
}
} // namespace

/// What a runtime fills in for the loader, in version 1 of their interface.
struct RuntimeRequest
{
    // The loader fills in and reads this struct by its memory layout, so the order and the widths
    // of the fields must stay as they are.
    uint32_t structType;
    uint32_t structVersion;
    size_t structSize;
    uint32_t interfaceVersion;
    XrVersion apiVersion;
    PFN_xrGetInstanceProcAddr getInstanceProcAddr;
};

// The loader looks this function up by name in the library, which is why it has C linkage and is
// exported.
extern "C" __attribute__((visibility("default"))) XrResult xrNegotiateLoaderRuntimeInterface(const void* /*loader*/,
                                                                                             RuntimeRequest* request)
{
    // A different size means that the loader has another layout in mind, so nothing is written.
    if (request->structSize != sizeof(RuntimeRequest))
        return XR_ERROR_INITIALIZATION_FAILED;
    request->interfaceVersion = 1;
    request->apiVersion = XR_MAKE_VERSION(1, 0, 0);
    request->getInstanceProcAddr = GetInstanceProcAddr;
    return XR_SUCCESS;
}
