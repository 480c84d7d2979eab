#pragma once

#include "zrframework/zrvr/openxr/xreyeswapchain.h"
#include "zrframework/zrvr/tracking.h"

#include <array>

namespace ZR::VR::XR
{
/// An OpenXR instance with its one stereo session: the session's states, its frames and where the eyes are.
/// The constructor and every call may throw `Error`, after which it is only good for destroying.
class Headset
{
public:
    Headset();

    /// Follows the runtime's events, and tells whether the controllers may have changed. Throws if the session is over.
    bool PollEvents();
    /// Waits for the next frame and locates the head for it. False, at once, while the runtime wants no frames.
    bool BeginFrame();
    /// Does nothing unless a frame was begun.
    void EndFrame(std::array<uint32_t, 2> eyeTextures);

    XrInstance GetInstance() const { return m_instance.get(); }
    XrSession GetSession() const { return m_session.get(); }
    bool IsFocused() const { return m_state == XR_SESSION_STATE_FOCUSED; }

    /// The stage, with its origin on the floor, if the runtime has one; otherwise the seated space.
    XrSpace GetRoomSpace() const { return m_roomSpace.get(); }
    bool HasStage() const { return m_hasStage; }
    XrTime GetDisplayTime() const { return m_frame.predictedDisplayTime; }

    glm::ivec2 GetEyeSize() const { return m_eyeSize; }
    /// These are the last that were known.
    const glm::mat4& GetHeadPose() const { return m_headPose; }
    const glm::mat4& GetEyeToHead(Side eye) const { return m_eyeToHead[eye]; }
    const FieldOfView& GetFieldOfView(Side eye) const { return m_fov[eye]; }

private:
    void CreateSpaces();
    void EnterState(XrSessionState state);
    bool LocateEyes();
    void Submit(const XrCompositionLayerProjection* layer);

    Instance m_instance;
    XrSystemId m_system;
    Session m_session;
    Space m_roomSpace;
    Space m_headSpace;
    bool m_hasStage = false;
    glm::ivec2 m_eyeSize;
    std::array<EyeSwapchain, 2> m_swapchains;

    XrSessionState m_state = XR_SESSION_STATE_UNKNOWN;
    bool m_isRunning = false;
    bool m_isInFrame = false;
    bool m_areEyesLocated = false;
    XrFrameState m_frame{};
    std::array<XrView, 2> m_views{};

    glm::mat4 m_headPose{1};
    std::array<glm::mat4, 2> m_eyeToHead{glm::mat4(1), glm::mat4(1)};
    std::array<FieldOfView, 2> m_fov;
};
} // namespace ZR::VR::XR
