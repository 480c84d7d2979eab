#pragma once

#include "vrselector/headsetstatus.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"
#include "zrframework/zrvr/idevice.h"

#include <memory>

class CloudXRConcierge;
class Core;
class MenuStateMachine;
class SelectorPanel;
class ToolchainControls;

namespace ZR::VR
{
namespace Oculus
{
class Runtime;
}
namespace Vive
{
class IRuntime;
}
} // namespace ZR::VR

/// Owns the one active VR device, and the desktop panel with which the user chooses it. Frame thread only.
class VRSelector : public ZR::EventReceiver<ZR::BasicEvents::OnMouseButtonEvent>,
                   public ZR::EventReceiver<ZR::BasicEvents::OnMouseMoveEvent>,
                   public ZR::EventReceiver<ZR::BasicEvents::GUIAction>,
                   public HeadsetStatus
{
public:
    enum State : int
    {
        Off,
        Choosing,
        Oculus,
        OpenVR
    };

    explicit VRSelector(Core* core);
    ~VRSelector() override;

    /// Loads the panel, subscribes to the mouse and to actions, and starts with the desktop device.
    void Init(ZR::EventManager* events, MenuStateMachine* menus, std::shared_ptr<ToolchainControls> toolchain);
    /// Also returns to the desktop if the headset's runtime has gone.
    void Update(ZR::ScreenBufferSizes& sizes, glm::vec2 pointsPerPixel, float seconds);
    /// The panel and the project's title, over the desktop window.
    void Draw();

    void EventReceiver_OnEvent(const ZR::BasicEvents::OnMouseButtonEvent& event) override;
    void EventReceiver_OnEvent(const ZR::BasicEvents::OnMouseMoveEvent& event) override;
    void EventReceiver_OnEvent(const ZR::BasicEvents::GUIAction& event) override;

    /// Whether the state is then the one asked for. A headset that does not start leaves `Choosing` and the desktop.
    bool TrySetState(State state);
    /// If the OpenVR device's runtime does not start, its reason is left in `errorText`, which must hold
    /// `k_errorTextCapacity` bytes.
    bool TrySetState(State state, char* errorText);
    State GetCurrentState() const { return m_state; }

    /// Hold it no longer than a call: the selector may replace it.
    std::shared_ptr<ZR::VR::IDevice> GetVR() const { return m_device; }
    bool ShouldUseVirtualDisplay() const override { return m_state == Oculus || m_state == OpenVR; }
    bool ShouldUseHeadTrackedPointer() const { return m_state == Oculus; }

    bool GetFullscreen() const;
    void SetFullscreen(bool fullscreen);
    bool GetIsHidden() const { return m_hidden; }
    void SetIsHidden(bool hidden) { m_hidden = hidden; }

    /// For a machine that nobody attends: tries the OpenVR device every 20 seconds until it starts.
    bool GetAutoBindSteamVR() const { return m_autoBind; }
    void SetAutoBindSteamVR(bool autoBind) { m_autoBind = autoBind; }
    /// Leaves VR after that long; 0 cancels.
    void SetVrOffTimer(float seconds) { m_vrOffSeconds = seconds; }

    /// The bytes that a reason left by `TrySetState` may take, its end included.
    static constexpr size_t k_errorTextCapacity = 256;

    /// What the devices created from now on talk to.
    void SetRuntimes(std::shared_ptr<ZR::VR::Vive::IRuntime> vive, std::shared_ptr<ZR::VR::Oculus::Runtime> oculus);
    SelectorPanel& GetPanel() const { return *m_panel; }

private:
    void ApplyDefaultAudioDevices();
    void TurnOff();
    void TryHeadset(State state, char* errorText);
    bool StartHeadset(State state, char* errorText);
    void EnterVRState(State state);
    void CreateDesktopDevice();
    void ReleaseDevice();
    bool AreMenusOpen() const;

    void ChooseHeadset(State state);
    void ShowTutorial();
    void TakeScreenshot();
    void UpdateAutoBind(float seconds);
    void ReportToConcierge(CloudXRConcierge& concierge);
    void UpdateAbsence(CloudXRConcierge& concierge, float seconds);
    void UpdateButtons();

    Core* m_core;
    MenuStateMachine* m_menus = nullptr;
    std::shared_ptr<ToolchainControls> m_toolchain;
    std::unique_ptr<SelectorPanel> m_panel;

    std::shared_ptr<ZR::VR::Vive::IRuntime> m_viveRuntime;
    std::shared_ptr<ZR::VR::Oculus::Runtime> m_oculusRuntime;
    std::shared_ptr<ZR::VR::IDevice> m_device;
    State m_state = Off;
    State m_lastHeadsetState = Off;

    ZR::ScreenBufferSizes m_sizes;
    bool m_hidden = false;
    float m_titleSeconds = 0;
    float m_vrOffSeconds = 0;

    bool m_autoBind = false;
    float m_secondsSinceBindAttempt = 0;
    /// Since the last report to the concierge.
    float m_autoBindSeconds = 0;
    bool m_hasIntroducedMachine = false;
    /// How long nobody has worn the headset.
    float m_absenceSeconds = 0;
};
