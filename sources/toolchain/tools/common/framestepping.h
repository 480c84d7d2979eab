#pragma once

#include <memory>

class Core;
class RadialMenuComponent;

namespace ZR
{
class Texture;
}

/// What the tools that follow objects through a series' frames share.
namespace FrameStepping
{
/// Right steps the current project to its next frame and left to its previous one.
void SetRadialItems(const Core& core, RadialMenuComponent& radial, const std::shared_ptr<ZR::Texture>& next,
                    const std::shared_ptr<ZR::Texture>& previous);

/// A project of a single frame has nothing to follow.
bool HasSingleFrame(const Core& core);
} // namespace FrameStepping
