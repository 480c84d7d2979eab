#pragma once

#include "zrframework/zrtexture/zrtexturemanager.h"

#include <cstddef>
#include <functional>

class RadialMenuComponent;

/// Loads a tool's icons, in the order of its icon enum, from their files in sRGB.
template <class Icons, std::size_t N>
void LoadIcons(Icons& icons, const char* const (&files)[N])
{
    static_assert(sizeof(icons) / sizeof(icons[0]) == N, "one file for each icon");
    for (std::size_t icon = 0; icon < N; ++icon)
        icons[icon] = ZR::TextureManager::GetInstance()->GetTexture(files[icon], true);
}

/// Runs `start` on `startKind` for `section` (entering it, or each frame while it is held), and `stop` when the section
/// is left or chosen.
void SetWhileSelected(RadialMenuComponent& radial, int section, int startKind, std::function<void()> start,
                      const std::function<void()>& stop);
