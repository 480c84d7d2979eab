/*
 * Stands in for a headset behind the common device interface, so that callers need no separate
 * path for the desktop. Tracking and submission are answered with constants or do nothing, while
 * drawing goes through a single framebuffer that exists only once it has been asked for.
 */
#pragma once

#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrvr/idevice.h"

/// The desktop window as a device: one eye, no tracking, no controllers.
class NullVR final : public ZR::VR::IDevice
{
public:
    NullVR();
    ~NullVR() override;

    bool Init(int width, int height) override;
    bool IsReady() override { return true; }
    int CreateEyeTargets() override;

    void GetEyeParameters(int eye, ZR::VR::EyeParameters& parameters) override;
    void ResolveEye(int eye) override;
    uint32_t GetEyeDepthTexture(int eye) override;
    void SetScreenBufferSizes(const ZR::ScreenBufferSizes& sizes) override;
    void UpdateMultisampling() override;
    int GetEyeCount() override { return 1; }

    glm::vec3 GetHeadPosition() override { return glm::vec3(0); }
    void Update(float) override {}
    void SubmitFrame(const ZR::ScreenBufferSizes&) override {}
    void ProcessEvents(ZR::VR::IControllerListener& listener) override;
    std::vector<ZR::VR::IControllerPtr>& GetControllers() override { return m_controllers; }
    ZR::VR::TrackingSpace GetTrackingSpace() override { return ZR::VR::TrackingSpace::Seated; }

    bool IsMultisampled() override;
    void BindEyeTarget() override { m_target.Bind(); }
    ZR::VR::HeadsetType GetHeadsetType() override { return ZR::VR::HeadsetType::Other; }

private:
    // The depth texture stands for the whole target: while it is null, size and multisampling
    // changes have nothing to act on.
    bool HasTarget() const { return m_target.m_depthTexture != nullptr; }

    ZR::FrameBuffer m_target;
    std::vector<ZR::VR::IControllerPtr> m_controllers;
    // Starts at one pixel so that the aspect ratio is defined even before `Init`.
    glm::ivec2 m_size{1};
    bool m_notified = false;
};
