#pragma once

#include "zrframework/zrvr/idevice.h"

#include <memory>

class Core;
class MenuStateMachine;
class Toolchain;

namespace ZR
{
class EventManager;
}

/// Owns the one active VR device, and the desktop panel with which the user chooses it. Frame thread only.
class VRSelector
{
public:
    enum State : int
    {
        Off,
        Choosing,
        Oculus,
        OpenVR
    };

    explicit VRSelector(Core* core) : m_core(core) {}

    /// Starts with the desktop device.
    void Init(ZR::EventManager* events, MenuStateMachine* menus, std::shared_ptr<Toolchain> toolchain);

    int GetCurrentState() const { return m_state; }
    /// Hold it no longer than a call: the selector may replace it.
    std::shared_ptr<ZR::VR::IDevice> GetVR() const { return m_device; }
    /// Whether a headset is in use.
    bool ShouldUseVirtualDisplay() const { return m_state == Oculus || m_state == OpenVR; }
    bool ShouldUseHeadTrackedPointer() const { return m_state == Oculus; }

    bool GetFullscreen() const;
    void SetFullscreen(bool fullscreen);
    bool GetIsHidden() const { return m_hidden; }
    void SetIsHidden(bool hidden) { m_hidden = hidden; }

private:
    void CreateDesktopDevice();

    Core* m_core;
    MenuStateMachine* m_menus = nullptr;
    ZR::EventManager* m_events = nullptr;
    std::shared_ptr<Toolchain> m_toolchain;
    std::shared_ptr<ZR::VR::IDevice> m_device;
    State m_state = Off;
    bool m_hidden = false;
};
