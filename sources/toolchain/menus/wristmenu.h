#pragma once

#include "menustates/channelmenu.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"

#include <memory>

class GUIActor;
class MenuHost;
class MenuStateMachine;
class VoxelProject;

/// The band on the forearm with a check box for each channel. It is worn while a single volume with two to four
/// channels is open, and follows the volume by itself. Frame thread only.
class WristMenu : public ZR::EventReceiver<ZR::BasicEvents::GUIAction>, public ChannelMenu
{
public:
    explicit WristMenu(MenuStateMachine& machine);
    ~WristMenu() override;

    void Rebuild() override;
    void Update() override;
    void SyncChannelCheckbox(int channel, bool off) override;

private:
    void EventReceiver_OnEvent(const ZR::BasicEvents::GUIAction& event) override;
    int GetWantedChannelCount() const;
    /// Null if the menu has no such channel.
    GUIActor* FindCheckbox(int channel) const;
    void ToggleChannel(int channel, const ZR::BasicEvents::GUIAction& event);
    void SelectProject(int selection);

    MenuStateMachine& m_machine;
    MenuHost& m_host;
    std::unique_ptr<GUIActor> m_menu;
    int m_channelCount = 0;
};
