#pragma once

#include "zrframework/zrvr/oculusvr/oculuscontroller.h"
#include "zrframework/zrvr/zrtexturebuffer.h"

/// A headset of the Oculus runtime. Eyes are drawn at twice the recommended size, in place of multisampling.
class OculusVR final : public ZR::VR::IDevice
{
public:
    explicit OculusVR(std::shared_ptr<ZR::VR::Oculus::Runtime> runtime);
    ~OculusVR() override;

    /// Takes the first size of the mirror.
    bool Init(int width, int height) override;
    bool IsReady() override { return m_runtime->IsHeadsetConnected(); }
    /// The device cannot draw if this fails.
    int CreateEyeTargets() override;

    void GetEyeParameters(int eye, ZR::VR::EyeParameters& parameters) override;
    void ResolveEye(int eye) override { m_eyeBuffers.at(eye)->Commit(); }
    uint32_t GetEyeDepthTexture(int eye) override { return m_eyeBuffers.at(eye)->GetCurrentDepthTexture(); }
    void SetScreenBufferSizes(const ZR::ScreenBufferSizes&) override {}
    int GetEyeCount() override { return 2; }

    glm::vec3 GetHeadPosition() override;
    void Update(float seconds) override;
    /// Waits, if need be, until a display period has passed since the last frame.
    void SubmitFrame(const ZR::ScreenBufferSizes& mirrorSizes) override;
    void ProcessEvents(ZR::VR::IControllerListener& listener) override;
    std::vector<ZR::VR::IControllerPtr>& GetControllers() override { return m_controllers; }
    ZR::VR::TrackingSpace GetTrackingSpace() override { return ZR::VR::TrackingSpace::Seated; }

    void SetSplitEyeDisplay(bool split) override;
    bool GetSplitEyeDisplay() override { return m_splitEyeDisplay; }
    ZR::VR::HeadsetType GetHeadsetType() override { return ZR::VR::HeadsetType::Oculus; }
    bool IsHeadsetWorn() override { return m_session && m_session->IsHeadsetMounted(); }

private:
    struct Hand
    {
        std::shared_ptr<OculusController> controller;
        /// The buttons as the listener knows them; empty until it has been told of the controller.
        std::vector<int> reportedButtons;
    };

    void UpdateControllers(const ZR::VR::Oculus::TrackingState& tracking);
    void ReportButtons(ZR::VR::Side side, ZR::VR::IControllerListener& listener);
    void RecreateMirror(glm::ivec2 size);
    void ShowMirror();
    void WaitForDisplayPeriod();

    std::shared_ptr<ZR::VR::Oculus::Runtime> m_runtime;
    /// The same runtime while it is started. It is released after the textures below.
    std::shared_ptr<ZR::VR::Oculus::Runtime> m_session;
    ZR::VR::Oculus::HeadsetDescription m_headset;

    std::array<std::unique_ptr<ZR::VR::TextureBuffer>, 2> m_eyeBuffers;
    ZR::VR::Oculus::Layer m_layer;
    std::optional<double> m_lastSubmitTime;

    std::unique_ptr<ZR::VR::Oculus::IMirrorTexture> m_mirror;
    ZR::GLFramebuffer m_mirrorFramebuffer;
    glm::ivec2 m_mirrorSize{0};
    bool m_splitEyeDisplay = true;

    std::array<Hand, 2> m_hands;
    std::vector<ZR::VR::IControllerPtr> m_controllers;
    bool m_controllersChanged = false;
};
