#pragma once

#include "zrframework/zrgl/zrfbo.h"

#include <optional>
#include <string>
#include <vector>

class Raster;

namespace ZR
{
class SceneNode;
}

/// The room's TV screens, which all show one texture: lines of text or a picture.
class RoomScreens
{
public:
    /// Borrows the screen nodes of `room`.
    explicit RoomScreens(ZR::SceneNode& room);

    /// Costs nothing if they show this text already.
    void ShowText(const std::string& text);
    /// 8 bits of one, three or four channels, bottom row first. Anything else is logged and gives false.
    bool ShowPicture(const Raster& picture);
    void Clear();
    /// Whatever the room's brightness.
    void KeepBright();

private:
    ZR::FrameBuffer m_target;
    std::vector<ZR::SceneNode*> m_screens;
    std::optional<std::string> m_shownText;
};
