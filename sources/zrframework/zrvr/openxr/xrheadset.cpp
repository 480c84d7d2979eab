/*
 * Drives one OpenXR session from its creation through its frames. The constructor builds the
 * instance, session, swapchains and spaces; PollEvents then passes the runtime's state changes to
 * EnterState, which sets m_isRunning and so decides whether BeginFrame starts a frame. BeginFrame
 * stores the frame's timing and the eye poses, and EndFrame hands those same poses back with the
 * finished images. Frames are ended in Submit alone, and m_isInFrame keeps each begin paired with
 * one end.
 */
#include "zrframework/zrvr/openxr/xrheadset.h"

#include "zrframework/zrvr/openxr/xrplatform.h"

#include <algorithm>
#include <functional>

namespace ZR::VR::XR
{
namespace
{
constexpr XrViewConfigurationType k_stereo = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;

XrSystemId FindSystem(XrInstance instance)
{
    const XrSystemGetInfo info{XR_TYPE_SYSTEM_GET_INFO, nullptr, XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY};
    XrSystemId system = XR_NULL_SYSTEM_ID;
    XR_CHECKED(xrGetSystem, instance, &info, &system);
    return system;
}

glm::ivec2 GetRecommendedSize(XrInstance instance, XrSystemId system)
{
    const std::vector<XrViewConfigurationView> views =
        Enumerate("xrEnumerateViewConfigurationViews", Make<XrViewConfigurationView>(XR_TYPE_VIEW_CONFIGURATION_VIEW),
                  std::bind_front(xrEnumerateViewConfigurationViews, instance, system, k_stereo));
    if (views.size() != 2)
        throw Error("The headset does not have two eyes");
    // Both swapchains are made in the size recommended for the left eye.
    return {views[Left].recommendedImageRectWidth, views[Left].recommendedImageRectHeight};
}

Space CreateSpace(XrSession session, XrReferenceSpaceType type)
{
    const XrReferenceSpaceCreateInfo info{XR_TYPE_REFERENCE_SPACE_CREATE_INFO, nullptr, type, k_identityPose};
    XrSpace space = XR_NULL_HANDLE;
    XR_CHECKED(xrCreateReferenceSpace, session, &info, &space);
    return Space(space);
}

FieldOfView ToTangents(const XrFovf& fov)
{
    // OpenXR angles are signed, with left and down negative for an ordinary eye, so those two are
    // negated: an angleLeft of -45 degrees gives 1, as does an angleRight of 45.
    return {-std::tan(fov.angleLeft), std::tan(fov.angleRight), std::tan(fov.angleUp), -std::tan(fov.angleDown)};
}
} // namespace

// Members are initialised in the order the class declares them, so the instance, system and
// session exist before anything made from them. Destruction runs the other way: swapchains and
// spaces go before the session, and the session before the instance.
Headset::Headset()
    : m_instance(CreateInstance()),
      m_system(FindSystem(GetInstance())),
      m_session(CreateSession(GetInstance(), m_system)),
      m_eyeSize(GetRecommendedSize(GetInstance(), m_system)),
      m_swapchains{EyeSwapchain(GetSession(), m_eyeSize), EyeSwapchain(GetSession(), m_eyeSize)}
{
    CreateSpaces();
}

void Headset::CreateSpaces()
{
    const std::vector<XrReferenceSpaceType> types =
        Enumerate("xrEnumerateReferenceSpaces", XR_REFERENCE_SPACE_TYPE_VIEW,
                  std::bind_front(xrEnumerateReferenceSpaces, GetSession()));
    // The view and local spaces are there on every runtime, but the stage is optional.
    m_hasStage = std::ranges::count(types, XR_REFERENCE_SPACE_TYPE_STAGE) > 0;
    m_roomSpace = CreateSpace(GetSession(), m_hasStage ? XR_REFERENCE_SPACE_TYPE_STAGE : XR_REFERENCE_SPACE_TYPE_LOCAL);
    m_headSpace = CreateSpace(GetSession(), XR_REFERENCE_SPACE_TYPE_VIEW);
}

bool Headset::PollEvents()
{
    // An application may update without drawing, but each frame that was begun must be ended.
    if (m_isInFrame)
        Submit(nullptr);

    bool controllersChanged = false;
    while (true)
    {
        // Made anew for each call, because the previous event overwrote the type tag that
        // xrPollEvent expects. An empty queue gives XR_EVENT_UNAVAILABLE, which is a success code,
        // so Check lets it pass and the loop can return.
        auto event = Make<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
        const XrResult result = xrPollEvent(GetInstance(), &event);
        Check(result, "xrPollEvent");
        if (result == XR_EVENT_UNAVAILABLE)
            return controllersChanged;

        if (event.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING)
            throw Error("The OpenXR runtime is shutting down");
        if (event.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED)
            EnterState(reinterpret_cast<const XrEventDataSessionStateChanged&>(event).state);
        controllersChanged |= event.type == XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED;
    }
}

void Headset::EnterState(XrSessionState state)
{
    m_state = state;
    switch (state)
    {
    case XR_SESSION_STATE_READY: {
        const XrSessionBeginInfo info{XR_TYPE_SESSION_BEGIN_INFO, nullptr, k_stereo};
        XR_CHECKED(xrBeginSession, GetSession(), &info);
        m_isRunning = true;
        break;
    }
    // No frame is open at this point, since PollEvents ends a begun one before it reads any event.
    case XR_SESSION_STATE_STOPPING:
        m_isRunning = false;
        XR_CHECKED(xrEndSession, GetSession());
        break;
    case XR_SESSION_STATE_LOSS_PENDING:
        throw Error("The OpenXR session was lost");
    case XR_SESSION_STATE_EXITING:
        throw Error("The OpenXR runtime ended the session");
    default:
        break;
    }
}

bool Headset::BeginFrame()
{
    if (!m_isRunning)
        return false;

    const auto wait = Make<XrFrameWaitInfo>(XR_TYPE_FRAME_WAIT_INFO);
    const auto begin = Make<XrFrameBeginInfo>(XR_TYPE_FRAME_BEGIN_INFO);
    m_frame = Make<XrFrameState>(XR_TYPE_FRAME_STATE);
    // Blocks until the runtime wants the next frame, and fills in the predicted display time that
    // LocateEyes and Submit use.
    XR_CHECKED(xrWaitFrame, GetSession(), &wait, &m_frame);
    XR_CHECKED(xrBeginFrame, GetSession(), &begin);
    m_isInFrame = true;
    // A failure to locate the eyes still returns true: the frame has begun and must be ended, and
    // EndFrame then submits it without a layer.
    m_areEyesLocated = LocateEyes();
    return true;
}

bool Headset::LocateEyes()
{
    constexpr XrViewStateFlags k_valid = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT;
    const XrViewLocateInfo info{XR_TYPE_VIEW_LOCATE_INFO, nullptr, k_stereo, GetDisplayTime(), GetRoomSpace()};
    auto state = Make<XrViewState>(XR_TYPE_VIEW_STATE);
    uint32_t count = 0;
    m_views.fill(Make<XrView>(XR_TYPE_VIEW));
    XR_CHECKED(xrLocateViews, GetSession(), &info, &state, uint32_t(m_views.size()), &count, m_views.data());

    const std::optional<glm::mat4> head = Locate(m_headSpace.get(), GetRoomSpace(), GetDisplayTime());
    // Leaves the head pose, eye offsets and fields of view as they last were, so the getters go on
    // giving usable values while tracking is lost.
    if (!head || (state.viewStateFlags & k_valid) != k_valid)
        return false;

    m_headPose = *head;
    for (const Side eye : k_sides)
    {
        // Both poses are in room space, so the inverse takes the head's part out. With an unturned
        // head at (0, 1.6, 0) and an eye at (-0.03, 1.6, 0), the offset becomes (-0.03, 0, 0).
        m_eyeToHead[eye] = glm::inverse(m_headPose) * ToMatrix(m_views[eye].pose);
        m_fov[eye] = ToTangents(m_views[eye].fov);
    }
    return true;
}

void Headset::EndFrame(std::array<uint32_t, 2> eyeTextures)
{
    if (!m_isInFrame)
        return;
    if (!m_frame.shouldRender || !m_areEyesLocated)
    {
        Submit(nullptr);
        return;
    }

    std::array<XrCompositionLayerProjectionView, 2> views;
    for (const Side eye : k_sides)
    {
        // The runtime needs the pose and field of view that the picture was drawn for, so that it
        // can correct for head movement since then.
        views[eye] = {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW, nullptr, m_views[eye].pose, m_views[eye].fov,
                      m_swapchains[eye].Present(eyeTextures[eye])};
    }
    const XrCompositionLayerProjection layer{
        XR_TYPE_COMPOSITION_LAYER_PROJECTION, nullptr, 0, GetRoomSpace(), uint32_t(views.size()), views.data()};
    Submit(&layer);
}

void Headset::Submit(const XrCompositionLayerProjection* layer)
{
    const auto* header = reinterpret_cast<const XrCompositionLayerBaseHeader*>(layer);
    // With no layer the count is 0, so the null header is not read. The time must be the one that
    // xrWaitFrame predicted for this frame.
    const XrFrameEndInfo info{XR_TYPE_FRAME_END_INFO,           nullptr,         GetDisplayTime(),
                              XR_ENVIRONMENT_BLEND_MODE_OPAQUE, layer ? 1u : 0u, &header};
    m_isInFrame = false;
    XR_CHECKED(xrEndFrame, GetSession(), &info);
}
} // namespace ZR::VR::XR
