#pragma once

#include "zrframework/zrlog.h"

/// The text that the room's screens show, gathered anew for every frame. The room implements it and lends it to what
/// reports there. Frame thread only.
class ScreenText
{
public:
    virtual ~ScreenText() = default;

    /// Adds a line, with markup, to what the screens show. Lines last for one update of the room.
    ZR_PRINTF_FORMAT(2) virtual void PushTextline(const char* format, ...) = 0;
};
