#pragma once

/// The channels' check boxes that the menu state machine keeps beside its stack and steps each frame. The wrist menu
/// implements it. Frame thread only.
class ChannelMenu
{
public:
    virtual ~ChannelMenu() = default;

    /// Anew, with every box ticked.
    virtual void Rebuild() = 0;
    virtual void Update() = 0;
    /// Another menu has switched a channel.
    virtual void SyncChannelCheckbox(int channel, bool off) = 0;
};
