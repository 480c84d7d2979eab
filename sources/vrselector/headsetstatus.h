#pragma once

/// Whether the user sees the room through a headset or in the desktop window. The VR selector answers it, and lends
/// it to those that ask nothing else of the selector. Frame thread only.
class HeadsetStatus
{
public:
    virtual ~HeadsetStatus() = default;

    /// Whether a headset is in use.
    virtual bool ShouldUseVirtualDisplay() const = 0;
};
