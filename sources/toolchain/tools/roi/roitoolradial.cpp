// The region tool's radial menu: what it offers in each state of the region, and the actions behind the items.

#include "core.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/tools/roi/roiprojecthandle.h"
#include "toolchain/tools/roi/roitoolicons.h"
#include "toolchain/tools/roi/roitoollogic.h"
#include "toolchain/tools/roi/rules/roirules.h"

#include <cmath>

using Radial = RadialMenuComponent;

namespace
{
/// The items of the radial menu, around the pad.
enum Item : int
{
    // The values are the radial component's own directions, so an Item can be handed straight to
    // its setters.
    Top = Radial::Up,
    Bottom = Radial::Down,
    Left = Radial::Left,
    Right = Radial::Right
};

/// The special ways to draw a region, offered before there is one.
struct RegionMode
{
    enum Shrink
    {
        // No halvings: the box keeps the project's full bounds.
        WholeBox,
        ToFixedLevel,    ///< To the part that the octree's fixed level spans...
        ToPyramidHeight, ///< ...or the finest level.
    };

    const char* label;
    Item item;
    // Goes to the octree's SetResolutionMode; DiscardRoi puts the mode back to 0.
    int resolutionMode;
    // Three of the four entries set this, and IsMaskBlockMode reads the resulting renderer flag.
    bool maskDisabled;
    Shrink shrink;
    bool twoDimensional;
    int editMode; ///< Set after the box, or -1.
};

// Makes StartRegionMode return right after the box is set, with the edit mode and the menus' dirty
// flags untouched.
constexpr int k_keepEditMode = -1;
// The position in the table matters: the items' actions carry it as their index and
// k_maskBlockMode names the last entry by it. Each entry has a direction of its own, so none
// overwrites another on the pad.
constexpr RegionMode k_regionModes[] = {
    {"Force Rendering at Maximum Depth", Top, 1, false, RegionMode::ToFixedLevel, false, k_keepEditMode},
    {"Force Rendering and Masking at Highest Resolution", Bottom, 2, true, RegionMode::ToPyramidHeight, false,
     RoiToolLogic::Paint},
    {"2D Segmentation", Left, 2, true, RegionMode::WholeBox, true, RoiToolLogic::Paint},
    {"Mask Block Rendering Only Mode", Right, 0, true, RegionMode::WholeBox, false, RoiToolLogic::Select},
};
/// Which of them clears the octree's cache first.
constexpr int k_maskBlockMode = 3;

struct ShowModeItem
{
    // Names what the next press brings about, not the present state: in mode 0 the item reads
    // "Show Masks" and choosing it sets mode 1.
    const char* label;
    bool showIcon; ///< Else the hide icon.
};
/// By the mask show mode that choosing the item leaves.
constexpr ShowModeItem k_showModeItems[] = {{"Show Masks", true}, {"Hide Unmasked", false}, {"Hide Masks", false}};
// Must equal the length of the table above, since it bounds the index into it and is also where
// ToggleMaskShowMode wraps round.
constexpr int k_showModeCount = 3;

// The project gives out only a weak reference, so the result can be empty and has to be tested
// before use.
std::shared_ptr<DenseVoxelRenderer> RendererOf(const VoxelProject& project) { return project.GetDVR().lock(); }

// Reads the renderer's flag rather than the entry that was chosen, so it is also true for "2D
// Segmentation" and the highest resolution mode. A project without a renderer counts as false.
bool IsMaskBlockMode(const VoxelProject& project)
{
    const auto renderer = RendererOf(project);
    return renderer && renderer->GetMaskDisabled();
}
} // namespace

// Replaces icon, action and label together, so that nothing of an earlier state is left on the
// item. The radial component must exist; RebuildRadialMenu tests for it before it starts.
void RoiToolLogic::SetRadialItem(int item, const std::shared_ptr<ZR::Texture>& icon, const std::string& label,
                                 std::function<void()> action)
{
    auto* radial = m_tool->GetComponent<Radial>();
    radial->SetIcon(item, icon);
    radial->SetCallback(item, Radial::Activated, std::move(action));
    radial->SetLabel(item, label);
}

// The empty function also drops the former action, which would otherwise still run from an item
// that looks blank.
void RoiToolLogic::ClearRadialItem(int item) { SetRadialItem(item, nullptr, "", {}); }

// Does nothing until there is a project, a radial component and the icons; the items then stay as
// they were. Call it after a change that the labels depend on, since they are worked out here and
// not when the menu is shown.
void RoiToolLogic::RebuildRadialMenu()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project || !m_tool->GetComponent<Radial>() || !m_icons)
        return;
    if (project->GetROIManager()->GetLocked())
        RebuildLockedItems(*project);
    else
        RebuildUnlockedItems(*project);
}

// Top and Bottom depend on whether the region is segmented slice by slice, Left and Right on the
// mask edit mode.
void RoiToolLogic::RebuildLockedItems(VoxelProject& project)
{
    const ROIManager& roi = *project.GetROIManager();
    if (roi.GetIs2DSegmentationMode())
    {
        // Looks the project up when the item is pressed, since the current one may have changed
        // since the menu was built. The slice number is passed on without a range test here.
        const auto stepSlice = [this](int step) {
            if (VoxelProject* current = GetCore().GetCurrentProject())
            {
                ROIManager& currentRoi = *current->GetROIManager();
                currentRoi.Set2DSegmentationSlice(currentRoi.Get2DSegmentationSliceNumber() + step);
                currentRoi.Perform2DSegmentationSlice();
            }
        };
        SetRadialItem(Top, m_icons->next, "Next Slice", [stepSlice] { stepSlice(1); });
        SetRadialItem(Bottom, m_icons->previous, "Previous Slice", [stepSlice] { stepSlice(-1); });
    }
    else
    {
        const auto renderer = RendererOf(project);
        // Without a renderer the mode is taken as 1, which gives "Hide Unmasked"; the clamp below
        // keeps any other value inside the table.
        const int mode = renderer ? renderer->GetFillCarved() : 1;
        const ShowModeItem& item = k_showModeItems[std::clamp(mode, 0, k_showModeCount - 1)];
        SetRadialItem(Top, item.showIcon ? m_icons->show : m_icons->hide, item.label, [this] { ToggleMaskShowMode(); });
        ClearRadialItem(Bottom);
    }

    const auto renderer = RendererOf(project);
    // Copied into the stepping actions, so they follow a change between ids and bits only after
    // the menu is rebuilt.
    const bool bitMasks = renderer && renderer->GetUseBitMasks();
    // Shared by Merge and Delete: while the renderer's masks are disabled there is no undo item.
    const auto undoOrNothing = [&] {
        if (IsMaskBlockMode(project))
            ClearRadialItem(Right);
        else
            SetRadialItem(Right, m_icons->previous, "Undo", m_undoAction);
    };
    switch (roi.GetMaskEditMode())
    {
    case Paint:
    case Select:
        SetRadialItem(Left, m_icons->previous, "Previous Mask", [this, bitMasks] { StepMaskId(false, bitMasks); });
        SetRadialItem(Right, m_icons->next, "Next Mask", [this, bitMasks] { StepMaskId(true, bitMasks); });
        break;
    case Merge:
        SetRadialItem(Left, m_icons->reset, "Rest Mask ID", m_clearPickAction);
        undoOrNothing();
        break;
    case Delete:
        ClearRadialItem(Left);
        undoOrNothing();
        break;
    case Dilate: {
        // The mask id is read at the moment of the press, so the limit follows the mask that is
        // current then. Zero is passed to lift the limit.
        const auto limit = [this](bool toCurrent) {
            VoxelProject* current = GetCore().GetCurrentProject();
            if (const auto dvr = current ? RendererOf(*current) : nullptr)
                dvr->SetDilationCountLimit(toCurrent ? current->GetROIManager()->GetMaskID() : 0);
        };
        SetRadialItem(Left, m_icons->check, "Limit to Current Volume Size", [limit] { limit(true); });
        SetRadialItem(Right, m_icons->reset, "Reset Limit", [limit] { limit(false); });
        break;
    }
    default:
        // Items of an unknown mode keep what they had.
        break;
    }
}

void RoiToolLogic::RebuildUnlockedItems(VoxelProject& project)
{
    // Both are cleared first because the branches below may return without setting them.
    ClearRadialItem(Top);
    ClearRadialItem(Bottom);
    // Copied into the actions, so that they look for the project the menu was built for and not
    // for whichever is current when they run.
    const RoiProjectHandle handle(project);
    if (project.GetROIManager()->GetIsRoiDrawn())
    {
        const bool maskBlocks = IsMaskBlockMode(project);
        SetRadialItem(Left, m_icons->cross, "Discard ROI", [this] { DiscardRoi(); });
        SetRadialItem(Right, m_icons->check, maskBlocks ? "Lock ROI" : "Save ROI", [this, handle] { SaveRoi(handle); });
        if (maskBlocks)
            ClearRadialItem(Bottom);
        else
            SetRadialItem(Bottom, m_icons->check, "Save ROI for Overlapping Masks",
                          [this, handle] { SaveRoiOverlapping(handle); });
        return;
    }

    ClearRadialItem(Left);
    ClearRadialItem(Right);
    // With a project attached or a multiplayer session active, the special modes are not offered
    // and the four items stay blank.
    if (GetCore().HasAttachedProject())
        return;
    const MultiplayerClient* client = GetCore().GetMultiplayerClient();
    if (client && client->IsActiveState())
        return;
    for (int mode = 0; mode < int(std::size(k_regionModes)); ++mode)
        SetRadialItem(k_regionModes[mode].item, m_icons->check, k_regionModes[mode].label,
                      [this, handle, mode] { StartRegionMode(handle, mode); });
}

// The bound project steps from its own mask id, so the two projects keep a difference between
// their ids if they had one.
void RoiToolLogic::StepMaskId(bool forward, bool bitMasks)
{
    const auto step = [&](VoxelProject& project) {
        const int id = project.GetROIManager()->GetMaskID();
        project.SetMaskID(
            uint16_t(forward ? RoiRules::NextMaskId(id, bitMasks) : RoiRules::PreviousMaskId(id, bitMasks)), false);
        // Both flags are set, as the step came from neither hand's menu and both have to show the
        // new mask.
        project.GetROIManager()->SetAreMenusDirty({true, true});
    };
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;
    step(*project);
    if (VoxelProject* attached = GetCore().GetAttachedProject(); attached && GetCore().HasBoundProject())
        step(*attached);
}

void RoiToolLogic::ToggleMaskShowMode()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    const auto renderer = project ? RendererOf(*project) : nullptr;
    if (!renderer)
        return;
    // Runs through 0, 1, 2 and back to 0: from mode 2, (2 + 1) % 3 gives 0.
    const int mode = (renderer->GetFillCarved() + 1) % k_showModeCount;
    renderer->SetFillCarved(mode);
    // The label depends on the mode just set, so the menu is rebuilt after it.
    RebuildRadialMenu();
    Refresh(true, false);
    if (MultiplayerClient* client = GetCore().GetMultiplayerClient())
        client->UpdateShowHideMasks(mode);
}

namespace
{
/// Locks the box as a new region, whose masks are ids or, when they may overlap, bits. In mask-block mode the masks
/// stay in the octree's blocks and only their counts are wanted.
void LockRegion(VoxelProject& project, bool overlapping, bool inMaskBlocks = false)
{
    ROIManager& roi = *project.GetROIManager();
    const auto renderer = RendererOf(project);
    if (inMaskBlocks)
        project.GetOctree()->SetCountVolume(true);
    else
        roi.SaveRoiMeta(overlapping);
    if (overlapping)
        roi.SetMaskEditMode(RoiToolLogic::Paint);
    roi.SetAreMenusDirty({true, true});
    roi.SetLocked(true);
    // Without a renderer the region is locked all the same; only the renderer's mask settings are
    // left out.
    if (!renderer)
        return;
    renderer->SetUseBitMasks(overlapping);
    // Overlapping masks start at mask 1. Otherwise the region manager's current id is kept and
    // only passed on to the renderer.
    if (overlapping)
        project.SetMaskID(1, true);
    else
        renderer->SetMaskID(roi.GetMaskID());
}
} // namespace

void RoiToolLogic::SaveRoi(const RoiProjectHandle& handle) { LockBox(handle, false); }

void RoiToolLogic::SaveRoiOverlapping(const RoiProjectHandle& handle) { LockBox(handle, true); }

/// Locks the box in the project it was drawn in, and in the attached project when the two are bound. Only the
/// project's own region may keep its masks in mask blocks.
void RoiToolLogic::LockBox(const RoiProjectHandle& handle, bool overlapping)
{
    // Once a mesh has been requested, the region may not be locked anew or, in DiscardRoi, thrown
    // away.
    if (s_meshRequested)
        return;
    // Ends a drag that is still going on, so that it does not carry on with a locked box.
    m_draggingCorner = m_draggingEdge = false;
    VoxelProject* project = handle.Find(GetCore());
    if (!project)
        return;
    // Overlapping masks rule out mask blocks, so the flag is looked at only for a plain save.
    LockRegion(*project, overlapping, !overlapping && IsMaskBlockMode(*project));
    if (VoxelProject* attached = GetCore().GetAttachedProject(); attached && GetCore().HasBoundProject())
        LockRegion(*attached, overlapping);
}

void RoiToolLogic::DiscardRoi()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    // The lock is tested again here, because the region may have been locked after the menu was
    // built.
    if (s_meshRequested || !project || project->GetROIManager()->GetLocked())
        return;
    // Takes back what StartRegionMode may have set up, so that the next region begins with masks
    // enabled.
    if (const auto renderer = RendererOf(*project); renderer && renderer->GetMaskDisabled())
    {
        project->GetOctree()->ClearMaskNodes();
        renderer->SetMaskDisabled(false);
    }
    m_draggingCorner = m_draggingEdge = false;
    ROIManager& roi = *project->GetROIManager();
    roi.SetIsRoiDrawn(false);
    roi.ResetROI();
    // These two come after the reset, so that they are worked out without the discarded box.
    project->CreateHistogram();
    project->CalculateColoc();
    project->GetOctree()->SetResolutionMode(0);
    if (VoxelProject* attached = GetCore().GetAttachedProject(); attached && GetCore().HasBoundProject())
    {
        attached->GetROIManager()->SetIsRoiDrawn(false);
        attached->GetROIManager()->ResetROI();
    }
}

// Stands in for drawing by hand: it sets the resolution and mask flags, marks the box as finished
// and then places it. Without the project or its renderer it changes nothing.
void RoiToolLogic::StartRegionMode(const RoiProjectHandle& handle, int index)
{
    VoxelProject* project = handle.Find(GetCore());
    const auto renderer = project ? RendererOf(*project) : nullptr;
    if (!renderer)
        return;
    const RegionMode& mode = k_regionModes[index];
    OctreeDriver& octree = *project->GetOctree();
    ROIManager& roi = *project->GetROIManager();
    // The cache is emptied before the resolution mode and the mask flag change.
    if (index == k_maskBlockMode)
        octree.ClearCache();
    octree.SetResolutionMode(mode.resolutionMode);
    renderer->SetMaskDisabled(mode.maskDisabled);
    m_boxFinished = true;
    m_drawingBox = false;
    roi.SetIsRoiDrawn(true);
    if (mode.twoDimensional)
        roi.SetIs2DSegmentationMode(true);

    auto [low, high] = project->GetTransformation()->GetBounds();
    // Each halving cuts the box's edges in half, measured from the low corner. With bounds from -1
    // to 1 and a fixed level of 2 the factor is 0.25, so the box runs from -1 to -0.5.
    const int halvings = mode.shrink == RegionMode::ToFixedLevel      ? octree.GetFixedLevel()
                         : mode.shrink == RegionMode::ToPyramidHeight ? project->GetProjectFile().GetPyramidHeight()
                                                                      : 0;
    high = low + (high - low) * float(std::pow(0.5, halvings));
    roi.SetRoiBB(low, high, true);

    if (mode.editMode == k_keepEditMode)
        return;
    // Reached only by entries with an edit mode of their own; the menus of both hands then have to
    // show it.
    roi.SetAreMenusDirty({true, true});
    roi.SetMaskEditMode(mode.editMode);
    renderer->SetMaskDirty(true);
}
