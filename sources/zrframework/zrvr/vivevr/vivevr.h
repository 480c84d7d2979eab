#pragma once

#include "zrframework/zrvr/vivevr/viveeyetarget.h"
#include "zrframework/zrvr/vivevr/viveruntime.h"

/// A headset of SteamVR or any like runtime, with all the devices that it tracks. Eyes are drawn with four samples.
class ViveVR final : public ZR::VR::IDevice
{
public:
    /// The bytes that a buffer given to `InitWithErrorText` must hold.
    static constexpr size_t k_errorTextCapacity = 256;

    explicit ViveVR(std::shared_ptr<ZR::VR::Vive::IRuntime> runtime);
    ~ViveVR() override;

    bool Init(int width, int height) override { return InitWithErrorText(width, height, nullptr); }
    /// If the runtime does not start, its reason is left in `errorText`, unless that is null.
    bool InitWithErrorText(int width, int height, char* errorText);
    bool IsReady() override { return m_session && m_session->HasCompositor(); }
    int CreateEyeTargets() override;

    void GetEyeParameters(int eye, ZR::VR::EyeParameters& parameters) override;
    void ResolveEye(int eye) override;
    uint32_t GetEyeDepthTexture(int eye) override { return m_eyes.at(eye).depthTexture.Get(); }
    void SetScreenBufferSizes(const ZR::ScreenBufferSizes&) override {}
    int GetEyeCount() override { return 2; }

    glm::vec3 GetHeadPosition() override;
    void Update(float seconds) override;
    void SubmitFrame(const ZR::ScreenBufferSizes& mirrorSizes) override;
    void ProcessEvents(ZR::VR::IControllerListener& listener) override;
    std::vector<ZR::VR::IControllerPtr>& GetControllers() override { return m_controllers; }
    ZR::VR::TrackingSpace GetTrackingSpace() override;

    bool IsMultisampled() override { return true; }
    void SetSplitEyeDisplay(bool split) override { m_splitEyeDisplay = split; }
    bool GetSplitEyeDisplay() override { return m_splitEyeDisplay; }

    ZR::VR::HeadsetType GetHeadsetType() override;
    std::string GetControllerModel(bool rightHand) override { return GetDeviceModel(m_handDevices[rightHand]); }
    bool IsHeadsetWorn() override;
    bool IsUserPresent() override { return m_isPresent; }
    bool WasUserPresent() override { return m_wasPresent; }
    std::string GetDeviceModel(int device);

private:
    glm::mat4 GetEyeToHead(ZR::VR::Side eye);
    void Mirror(glm::ivec2 window);

    void HandleButton(const ZR::VR::Vive::Event& event, ZR::VR::IControllerListener& listener);
    ZR::VR::IController::Button ToMotionControllerButton(const ZR::VR::Vive::Event& event);
    bool IsBounce();

    void RefreshControllers(ZR::VR::IControllerListener& listener);
    void RefreshDevices();
    ZR::VR::IControllerPtr CreateDevice(int index);
    void AssignHands();
    ZR::VR::IControllerPtr FindDevice(int index) const;

    std::shared_ptr<ZR::VR::Vive::IRuntime> m_runtime;
    /// The same runtime while it is started, otherwise null.
    std::shared_ptr<ZR::VR::Vive::IRuntime> m_session;
    ZR::VR::HeadsetType m_headsetType = ZR::VR::HeadsetType::Vive;
    float m_eyeDistance = 0.063f;

    std::array<ZR::VR::FramebufferDesc, 2> m_eyes;
    glm::ivec2 m_eyeSize{0};
    bool m_splitEyeDisplay = true;

    std::array<ZR::VR::Vive::DevicePose, ZR::VR::Vive::k_deviceCount> m_poses;
    std::array<ZR::VR::IControllerPtr, ZR::VR::Vive::k_deviceCount> m_devices;
    /// The same devices, in the order in which they appeared.
    std::vector<ZR::VR::IControllerPtr> m_controllers;
    /// A hand that loses its device keeps its controller.
    std::array<ZR::VR::IControllerPtr, 2> m_hands;
    std::array<int, 2> m_handDevices{ZR::VR::Vive::k_noDevice, ZR::VR::Vive::k_noDevice};
    bool m_isRefreshPending = false;

    float m_secondsSinceRelease = 0;
    bool m_isPadAccepted = false;
    bool m_isPresent = false;
    bool m_wasPresent = false;
};
