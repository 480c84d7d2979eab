#pragma once

#include <functional>
#include <memory>

class Core;
class RadialMenuComponent;
class VoxelProject;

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

/// Up hides the points of `project` when `shown`, else shows them; `apply` makes that change in a project, and runs for
/// `project` and the volume bound to it.
void SetShowItem(const Core& core, RadialMenuComponent& radial, const VoxelProject& project, bool shown,
                 const std::shared_ptr<ZR::Texture>& icon, std::function<void(VoxelProject&, bool)> apply);

/// Up shows or hides the points that `points(project)` holds (a manager with `GetShowPoints` and `SetShowPoints`),
/// with the icon `show` or `hide` for what the item does.
template <class Points>
void SetShowPointsItem(const Core& core, RadialMenuComponent& radial, const VoxelProject& project, Points points,
                       const std::shared_ptr<ZR::Texture>& show, const std::shared_ptr<ZR::Texture>& hide)
{
    const bool shown = points(project)->GetShowPoints();
    SetShowItem(core, radial, project, shown, shown ? hide : show,
                [points](VoxelProject& each, bool show) { points(each)->SetShowPoints(show); });
}
} // namespace FrameStepping
