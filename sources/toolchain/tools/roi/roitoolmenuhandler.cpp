/*
 * Builds a tool's menu for regions, masks, meshes and segmentation, and turns what the user does
 * in it into changes to the project and the settings. LoadMenu creates the menu and keeps a raw
 * pointer to it; until then clicks and redraws are dropped. Clicks go through a table of actions
 * to small handlers, while presses start holds that Update advances and that act only when held
 * long enough. Handlers change shared state in ConfigManager, the ROIManager or the renderer, then
 * request a redraw: m_refreshRequested for this menu, dirty flags in the ROIManager for the other
 * hand's. Update carries those redraws out through Refresh.
 */
#include "toolchain/tools/roi/roitoolmenuhandler.h"

#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/multivariateplot/mvdvisualization.h"
#include "foundation/records/maskstroke.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/defaulttooldevices.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/roi/roitoollogic.h"
#include "toolchain/tools/roi/roitoolscene.h"
#include "toolchain/tools/roi/rules/roirules.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiradiobutton.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrgui/zrguisliders.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace
{
// The initialiser runs during static initialisation, which is what enters the class in the
// registry under this name.
const bool k_registered = ToolchainRegistry::Register<RoiToolMenuHandler>("RoiToolMenuHandler");

// Height of one list item. The scroll windows take their inner length from it, so five items give
// 5 * 90 = 450.
constexpr float k_itemHeight = 90;
// Equal to the item height, so one snap step of a list moves it by one whole item.
constexpr float k_scrollSnap = 90;
constexpr float k_fullWidth = 100;
// Compared with the held time in UpdateRegionDelete; the hold durations below are handed to
// m_holds in the constructor instead.
constexpr float k_regionDeleteSeconds = 2.5f;
constexpr float k_maskDeleteSeconds = 1.5f;
constexpr float k_trimSeconds = 0.5f;
constexpr float k_meshSeconds = 1.0f;
constexpr float k_supervoxelSeconds = 2.0f;
constexpr glm::vec4 k_checkBoxColour{0.298f, 0.616f, 0.741f, 1.0f};
constexpr float k_spinnerSpeed = 4.0f; ///< Radians a second.

/// The check boxes of the General tab and the settings they show.
constexpr std::pair<const char*, const char*> k_generalToggles[] = {
    {"show_dimensions", "roiShowDimensions"},
    {"mask_blank", "maskBlank"},
    {"erase_current", "eraseCurrentMask"},
    {"dilate_current", "dilateCurrentMask"},
    {"show_thresholded_masks", "showThresholdedMasks"},
};
// Runs parallel to k_generalToggles: RefreshGeneralTab walks both with one index, so entry 1 here,
// mask_blank_checkbox, shows the setting of entry 1 there, maskBlank. An entry added, removed or
// moved in one list needs the same change in the other.
constexpr const char* k_generalCheckBoxes[] = {"dimensions_checkbox", "mask_blank_checkbox", "erase_current_checkbox",
                                               "dilate_current_checkbox", "show_thresholded_masks_checkbox"};

// The number of the edit mode is used directly as the index of the selected label, so the order
// has to match the modes of RoiToolLogic. Dilate must stay last, because RefreshModeLists hides it
// by hiding the final entry.
const std::vector<std::string> k_maskModes{"Paint", "Select", "Merge", "Delete", "Dilate"};
// RefreshModeLists takes the first one to four of these, so its upper clamp of 4 must not exceed
// the length of this list.
const std::vector<std::string> k_channels{"Ch. 1", "Ch. 2", "Ch. 3", "Ch. 4"};
// The index of a label is the value kept in the dilateDirLock setting.
const std::vector<std::string> k_dilateDirections{"YZ-planes", "XZ-planes", "XY-planes", "None"};
const std::vector<std::string> k_imagingPlanes{"XY-plane", "XZ-plane", "YZ-plane"};
/// The imaging plane's list runs the other way from the setting.
constexpr int k_lastImagingPlane = 2;

// These values are what the ROIBrushType setting stores, 0 for the sphere and 1 for the cube, so
// reordering them would change the meaning of settings already saved.
enum BrushShape
{
    SphereBrush,
    CubeBrush
};

glm::vec4 Colour(const char* name) { return GUILoader::GetInstance().GetColorVariable(name); }

/// A whole decimal integer, of either sign.
std::optional<int> ParseInteger(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // All of the text has to be consumed: "-12" gives -12, while "12a" stops early and gives
    // nothing. A number outside the range of int also gives nothing, as do an empty text and a
    // leading plus sign, which from_chars does not accept.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Ids below 1 get the other prefix and lose their sign: -3 becomes "OV#3" and 5 becomes "#5".
std::string RegionName(int id) { return id < 1 ? "OV#" + std::to_string(-id) : "#" + std::to_string(id); }

// Locks the project's weak reference, so the renderer stays alive for as long as the caller keeps
// the result. The result is null without a project or once the renderer is gone, and callers have
// to test for it.
std::shared_ptr<DenseVoxelRenderer> RendererOf(const VoxelProject* project)
{
    return project ? project->GetDVR().lock() : nullptr;
}

// A menu document without a radio button of this name is accepted, and the call then does nothing.
void FillRadio(GUIActor& menu, const char* name, glm::ivec2 grid, int selected, std::vector<std::string> labels)
{
    if (auto* list = menu.FindActor<RadioButton>(name))
        list->FillCheckBoxList(grid, selected, labels, k_checkBoxColour);
}

// Accepts null so that callers can pass the result of FindActor straight in.
void SetVisibleAndEnabled(GUIActor* actor, bool on)
{
    if (!actor)
        return;
    actor->SetVisible(on);
    actor->SetEnabled(on);
}
} // namespace

// Static, hence shared by every handler: while it is set, the menus of both hands show the
// spinner, and OnMenuPress refuses to start another supervoxel hold from either.
bool RoiToolMenuHandler::s_segmenting = false;

// Each row of m_holds names the action, the widget that shows its progress, a function giving the
// hold's duration and the function to run on completion. The duration is a function so that it can
// depend on the current state, as trimming does with the edit mode. The mask_root of delete_mask
// is the same name RefreshMasks passes to FillList, which ties the progress bar to one item of the
// mask list.
RoiToolMenuHandler::RoiToolMenuHandler(Tool* tool)
    : ToolMenuHandler(tool),
      m_regionTemplate(GUILoader::GetInstance().LoadDOC("RoiItemTemplate.xml")),
      m_maskTemplate(GUILoader::GetInstance().LoadDOC("MaskItemTemplate.xml")),
      m_tabs({{"general", "General"}, {"meshes", "Meshes"}, {"segmentation", "Auto-Seg"}, {"2DSeg", "2D Seg"}}),
      m_holds({
          {"create_mesh", "launch_countdown_progress", [] { return k_meshSeconds; },
           [this](int) { return LaunchMeshes(); }},
          {"trim_current_mask", "trim_mask_progress",
           [this] {
               // Dilation has no trimming: the hold does not advance.
               const VoxelProject* project = GetCore().GetCurrentProject();
               const bool dilating = project && project->GetROIManager()->GetMaskEditMode() == RoiToolLogic::Dilate;
               return dilating ? std::numeric_limits<float>::infinity() : k_trimSeconds;
           },
           [this](int) { return Trim(); }},
          {"delete_mask",
           "delete_mask_progress",
           [] { return k_maskDeleteSeconds; },
           [this](int id) { return DeleteMask(id); },
           {},
           "mask_root"},
          {"create_supervoxels", "launch_supervoxel_progress", [] { return k_supervoxelSeconds; },
           [this](int) { return LaunchSupervoxels(); }},
      })
{
}

RoiToolMenuHandler::~RoiToolMenuHandler() = default;

RoiToolLogic* RoiToolMenuHandler::GetLogic() const { return m_tool->GetComponent<RoiToolLogic>(); }

// Drops every hold in progress, both those in m_holds and the region delete, which is tracked
// separately in m_heldRegion. Without this a hold begun before the tool was put away could carry
// on when it is taken out again.
void RoiToolMenuHandler::OnPutAway()
{
    m_holds.CancelAll(m_menu);
    m_heldRegion = 0;
    m_regionHeldSeconds = 0;
}

void RoiToolMenuHandler::ResetForProject()
{
    if (RoiToolLogic* logic = GetLogic())
        logic->ResetForProject();
}

// The pair is ordered right hand, left hand. A right-hand tool writes {false, true}, a left-hand
// one {true, false}. The tool's own flag is thereby cleared, so a handler that also needs its own
// menu redrawn has to set m_refreshRequested.
void RoiToolMenuHandler::MarkOtherMenuDirty() const
{
    if (VoxelProject* project = GetCore().GetCurrentProject())
        project->GetROIManager()->SetAreMenusDirty({!m_tool->IsRightHand(), m_tool->IsRightHand()});
}

std::unique_ptr<GUIActor> RoiToolMenuHandler::LoadMenu()
{
    if (RoiToolLogic* logic = GetLogic())
        logic->Refresh(false, false);
    std::unique_ptr<GUIActor> menu = GUILoader::GetInstance().LoadDOC("RoiToolMenu.xml");
    if (!menu)
        return nullptr;
    // Starting positions of the sliders, applied once per load; later redraws through Refresh do
    // not come back to this table.
    const std::pair<const char*, float> sliders[] = {
        {"segmentCountSlider", 100.0f},
        {"segmentCompactnessSlider", 0.1f},
        {"mc_smoothness_slider", 0.0f},
        {"mc_depth_slider", 0.0f},
    };
    for (const auto& [name, value] : sliders)
        if (auto* slider = menu->FindActor<Slider>(name))
            slider->SetValue(value);
    m_tabs.Show(*menu);
    // Has to be set before Refresh, which returns at once while m_menu is null. The pointer does
    // not own the menu: ownership goes to the caller with the return value.
    m_menu = menu.get();
    Refresh();
    return menu;
}

// Letting go of the trigger ends the holds that belong to the open tab. It returns false on every
// path, also when a hold was released.
bool RoiToolMenuHandler::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Trigger)
        return false;
    if (m_tabs.GetSelected() == General)
    {
        m_holds.Release(m_menu, "delete_mask");
        m_heldRegion = 0;
    }
    if (m_tabs.GetSelected() == Meshes)
        m_holds.Release(m_menu, "create_mesh");
    return false;
}

// Tries the tabs first, then the held buttons, and only then the table of actions. A click on a
// tab or on a held button therefore never reaches a handler.
void RoiToolMenuHandler::OnMenuEvent(const ZR::BasicEvents::GUIAction& event)
{
    if (!m_menu)
        return;
    VoxelProject* project = GetCore().GetCurrentProject();
    if (const std::optional tab = m_tabs.Find(event.action))
    {
        m_tabs.Select(*m_menu, *tab);
        // The redraw is left to the next Update, so several requests made before it cost a single
        // Refresh.
        m_refreshRequested = true;
        if (*tab == Slices && project)
            RefreshSliceSlider();
        return;
    }
    // A click on a held button ends its hold.
    for (const char* action : {"trim_current_mask", "delete_mask", "create_mesh", "create_supervoxels"})
        if (event.action == action)
            return m_holds.Release(m_menu, action);
    if (event.action == "delete_item")
    {
        m_holds.Release(m_menu, "delete_mask");
        m_heldRegion = 0;
        return;
    }

    using Handler = void (RoiToolMenuHandler::*)(const ZR::BasicEvents::GUIAction&, VoxelProject*);
    // One row of the dispatch table. The tab is the one that must be open for the action to count,
    // so a Brush event that arrives while the Meshes tab is open is ignored.
    struct Action
    {
        Tab tab;
        /// A handler that needs the current project is called only with one.
        bool needsProject;
        Handler handler;
    };
    // Built once, on the first event that gets this far, and shared by all handlers afterwards. It
    // can be shared because it stores member function pointers and no object.
    static const std::unordered_map<std::string, Action> k_actions = [] {
        std::unordered_map<std::string, Action> actions = {
            {"Brush", {General, false, &RoiToolMenuHandler::SetBrush}},
            {"roi", {General, true, &RoiToolMenuHandler::SelectRegionItem}},
            {"mask", {General, true, &RoiToolMenuHandler::SelectMaskItem}},
            {"show_data_size", {General, true, &RoiToolMenuHandler::ShowDataSize}},
            {"deselect_roi", {General, true, &RoiToolMenuHandler::DeselectRegion}},
            {"select_mask_mode", {General, true, &RoiToolMenuHandler::SelectMaskEditMode}},
            {"enable_resize_roi", {General, true, &RoiToolMenuHandler::EnableResizing}},
            {"select_dilate_channel", {General, true, &RoiToolMenuHandler::SelectDilateChannel}},
            {"select_dilate_direction", {General, true, &RoiToolMenuHandler::SelectDilateDirection}},
            {"positive_mask", {Meshes, false, &RoiToolMenuHandler::SetPositiveMask}},
            {"MC_Chn", {Meshes, true, &RoiToolMenuHandler::SelectMeshChannel}},
            {"mc_segmentations", {Meshes, true, &RoiToolMenuHandler::MeshBySegmentation}},
            {"separate_components", {Meshes, false, &RoiToolMenuHandler::SeparateComponents}},
            {"simplify_mesh", {Meshes, false, &RoiToolMenuHandler::SimplifyMeshes}},
            {"mc_sliders", {Meshes, false, &RoiToolMenuHandler::SetMeshSlider}},
            {"compactness", {AutoSeg, false, &RoiToolMenuHandler::ShowSegmentationValue}},
            {"segmentCount", {AutoSeg, false, &RoiToolMenuHandler::ShowSegmentationValue}},
            {"imaging_plane", {Slices, false, &RoiToolMenuHandler::ChooseImagingPlane}},
            {"set_slice", {Slices, true, &RoiToolMenuHandler::SetSlice}},
        };
        // The General check boxes all use one handler, so a new toggle needs an entry in
        // k_generalToggles and in the check box list, but none in the table above.
        for (const auto& [action, setting] : k_generalToggles)
            actions.emplace(action, Action{General, false, &RoiToolMenuHandler::SetGeneralToggle});
        return actions;
    }();
    const auto action = k_actions.find(event.action);
    // An unknown action, the wrong tab or a missing project ends here without effect. Handlers
    // whose row has needsProject set may therefore dereference the project without a test; the
    // others must cope with null.
    if (action == k_actions.end() || action->second.tab != m_tabs.GetSelected() ||
        (action->second.needsProject && !project))
        return;
    (this->*action->second.handler)(event, project);
}

// Starts holds. The region delete is timed by this class itself, in m_heldRegion and
// UpdateRegionDelete, while the other actions go to m_holds. Preconditions are checked here,
// before the countdown begins, so a refused press shows no progress.
void RoiToolMenuHandler::OnMenuPress(const ZR::BasicEvents::GUIPress& event)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (event.action == "delete_item")
    {
        // Zero is refused because m_heldRegion uses it for "nothing held". Negative ids are real
        // regions and pass.
        if (const std::optional id = ParseInteger(event.argument); id && *id != 0)
        {
            m_heldRegion = *id;
            m_regionHeldSeconds = 0;
            m_regionPointer = event.pointer;
        }
        return;
    }
    if (event.action == "create_mesh" && (m_tabs.GetSelected() != Meshes || !project))
        return;
    // Supervoxels need the Auto-Seg tab, a project whose ROIManager is locked, and no segmentation
    // already running.
    if (event.action == "create_supervoxels" &&
        (m_tabs.GetSelected() != AutoSeg || !project || !project->GetROIManager()->GetLocked() || s_segmenting))
        return;
    // Ends the earlier hold first, so that a press on a second mask starts its own countdown and
    // does not take over the time or the id of the first.
    if (event.action == "delete_mask" && m_holds.IsHeld("delete_mask"))
        m_holds.Release(m_menu, "delete_mask");
    m_holds.Press(event.action, event.argument, event.pointer);
}

void RoiToolMenuHandler::SetGeneralToggle(const ZR::BasicEvents::GUIAction& event, VoxelProject*)
{
    for (const auto& [action, setting] : k_generalToggles)
        if (event.action == action)
            ConfigManager::SetBoolVariable(setting, event.checked);
    MarkOtherMenuDirty();
}

void RoiToolMenuHandler::SelectRegionItem(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    if (const std::optional id = ParseInteger(event.argument))
        SelectRegion(*project, *id);
}

void RoiToolMenuHandler::SelectMaskItem(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    const std::optional id = ParseInteger(event.argument);
    if (!id)
        return;
    // Wraps any integer into 0 to 255. The added 256 matters for negative input, since % keeps the
    // sign in C++: -1 gives -1, then 255, then 255, and 300 gives 44, then 300, then 44.
    project->SetMaskID(uint16_t((*id % 256 + 256) % 256), false);
    m_refreshRequested = true;
    MarkOtherMenuDirty();
}

void RoiToolMenuHandler::ShowDataSize(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    project->GetROIManager()->SetShowDataSize(event.checked);
    MarkOtherMenuDirty();
}

void RoiToolMenuHandler::SelectMaskEditMode(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    // A mode that is not a number is ignored; whether the mode is allowed at the moment is decided
    // in ChooseMaskEditMode.
    if (const std::optional mode = ParseInteger(event.argument))
        ChooseMaskEditMode(*project, *mode);
}

void RoiToolMenuHandler::EnableResizing(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    project->GetROIManager()->SetEnableResizingForMaskOctree(event.checked);
    MarkOtherMenuDirty();
}

void RoiToolMenuHandler::SelectDilateChannel(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    const std::optional channel = ParseInteger(event.argument);
    if (!channel)
        return;
    project->GetROIManager()->SetMaskDilateChannel(*channel);
    m_refreshRequested = true;
    MarkOtherMenuDirty();
}

void RoiToolMenuHandler::SelectDilateDirection(const ZR::BasicEvents::GUIAction& event, VoxelProject*)
{
    const std::optional direction = ParseInteger(event.argument);
    if (!direction)
        return;
    ConfigManager::SetIntVariable("dilateDirLock", *direction);
    m_refreshRequested = true;
    MarkOtherMenuDirty();
}

namespace
{
/// The plot of the mask statistics shows the masks of the selected region, so it follows a change of region.
void RefreshMaskStatistics(VoxelProject& project)
{
    const VoxelProject::MultivariateDataMap& plots = project.GetMultivariateDataMap();
    if (const auto plot = plots.find(MVD::MaskStatistics); plot != plots.end() && plot->second)
        plot->second->Rebuild();
}
} // namespace

void RoiToolMenuHandler::SelectRegion(VoxelProject& project, int id)
{
    // The mask list is about to be rebuilt for another region, so a countdown on one of its
    // present items must not go on.
    m_holds.Release(m_menu, "delete_mask");
    ROIManager& roi = *project.GetROIManager();
    // Dilation is stopped before the selection changes, as in DeselectRegion, so that it does not
    // run on into the newly selected region.
    if (const auto renderer = RendererOf(&project))
        renderer->StopDilation();
    if (id < 0)
    {
        // Regions with a negative id start with a mask id of at most 16, so 40 becomes 16 and 7
        // stays 7. They also always start in Paint mode, whatever mode was set before.
        project.SetMaskID(std::min<uint16_t>(roi.GetMaskID(), 16), true);
        roi.SetMaskEditMode(RoiToolLogic::Paint);
        roi.SetAreMenusDirty({true, true});
    }
    // Comes before the network update, because the bounds sent to the other clients are read from
    // the manager and have to be those of the new selection.
    roi.SelectRoiByID(id);
    if (MultiplayerClient* client = GetCore().GetMultiplayerClient())
        client->UpdateROI({roi.GetMin(), roi.GetMax()}, true, id < 0);
    m_refreshRequested = true;
    MarkOtherMenuDirty();
}

// Region 0 stands for no selection. After selecting it, the method writes out the mask blocks
// still waiting to be saved, brings the coarser levels up to date and only then clears the
// octree's mask nodes.
void RoiToolMenuHandler::DeselectRegion(const ZR::BasicEvents::GUIAction&, VoxelProject* project)
{
    ROIManager& roi = *project->GetROIManager();
    if (const auto renderer = RendererOf(project))
        renderer->StopDilation();
    roi.SelectRoiByID(0);
    RefreshMaskStatistics(*project);
    if (MenuStateMachine* menus = GetCore().GetMenuStateMachine())
        menus->SetToolbarDirty(true);
    OctreeDriver& octree = *project->GetOctree();
    // Each call yields the next block to save and -1 once none is left, so the loop drains the
    // whole queue before the nodes are cleared below.
    for (int block = octree.GetNextMaskBlockToSave(true); block != -1; block = octree.GetNextMaskBlockToSave(true))
        roi.SaveMaskBlock(block, true);
    // The ids have to be used before the next line clears them; in the reverse order there would
    // be nothing to down-sample.
    octree.DownSampleMaskBlocks(octree.GetBlockIDsForDownSample(), true);
    octree.ClearBlockIDsForDownSample();
    octree.ClearMaskNodes();
    m_refreshRequested = true;
    MarkOtherMenuDirty();
}

// Sphere and Cube are settings and are stored even without a project. Flat is a state of the
// project's renderer, so it can change only when there is one.
void RoiToolMenuHandler::SetBrush(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    if (event.argument == "Sphere")
        ConfigManager::SetIntVariable("ROIBrushType", SphereBrush);
    else if (event.argument == "Cube")
        ConfigManager::SetIntVariable("ROIBrushType", CubeBrush);
    if (!project)
        return;
    if (event.argument == "Flat")
        if (const auto renderer = RendererOf(project))
            renderer->SetFlatStroke(event.checked);
    // Marks both hands, so this menu is redrawn too, through FollowDirtyFlags, and no
    // m_refreshRequested is needed.
    project->GetROIManager()->SetAreMenusDirty({true, true});
}

// Clears what the previous mode left in the renderer and the undo pairs, then accepts the new mode
// only if a region with a positive id is selected, or if the manager is locked while the
// renderer's mask is disabled. In all other cases, a negative region among them, the mode falls
// back to Paint and both menus are redrawn so that their radio buttons show it.
void RoiToolMenuHandler::ChooseMaskEditMode(VoxelProject& project, int mode)
{
    ROIManager& roi = *project.GetROIManager();
    const auto renderer = RendererOf(&project);
    if (renderer)
    {
        renderer->StopDilation();
        renderer->ClearMaskPaintState();
        renderer->ResetScratchVolume(false);
    }
    roi.ClearUndoIdPairs();
    const bool maskBlocks = renderer && renderer->GetMaskDisabled();
    if (roi.GetSelectedRoiID() > 0 || (roi.GetLocked() && maskBlocks))
    {
        roi.SetMaskEditMode(mode);
        m_refreshRequested = true;
        // Dilation starts from a fresh count of the masks and a count limit of 0.
        if (mode == RoiToolLogic::Dilate && renderer)
        {
            renderer->CountMasks();
            renderer->SetDilationCountLimit(0);
        }
        MarkOtherMenuDirty();
    }
    else
    {
        roi.SetMaskEditMode(RoiToolLogic::Paint);
        roi.SetAreMenusDirty({true, true});
    }
}

// Brings the whole menu in line with the current settings and project. It can be called at any
// time: it returns without a menu, and without a project it shows defaults and hides what needs
// one.
void RoiToolMenuHandler::Refresh()
{
    if (!m_menu)
        return;
    VoxelProject* project = GetCore().GetCurrentProject();
    RefreshModeLists(project);
    if (RoiToolScene* scene = m_tool->GetComponent<RoiToolScene>())
        scene->Refresh(true, true);
    // Both lists are emptied whichever tab is open, and only the General tab fills them again.
    EmptyList(m_menu->FindActor("roi_list_container"));
    EmptyList(m_menu->FindActor("mask_list_container"));

    const int brush = ConfigManager::GetIntVariable("ROIBrushType");
    const auto renderer = RendererOf(project);
    const bool flat = renderer && renderer->GetFlatStroke();
    const std::tuple<const char*, const char*, bool> brushes[] = {
        {"sphere_button", "sphere_icon", brush == SphereBrush},
        {"cube_button", "cube_icon", brush == CubeBrush},
        {"flat_checkbox", "flat_icon", flat},
    };
    // The chosen brush gets a light button with a dark icon, the others the reverse. Flat is
    // independent of the shape, so two of the three can be lit at once.
    for (const auto& [button, icon, chosen] : brushes)
    {
        if (GUIActor* widget = m_menu->FindActor(button))
            widget->SetColor(Colour(chosen ? "InactiveLightGray" : "AccentDarker"));
        if (GUIActor* widget = m_menu->FindActor(icon))
            widget->SetColor(Colour(chosen ? "AccentDark" : "InactiveLightGray"));
    }
    if (GUIActor* spinner = m_menu->FindActor("supervoxelLoadingIcon"))
        spinner->SetVisible(s_segmenting);
    for (const char* name : {"MC_CheckboxList", "MC_Segmentation"})
        if (GUIActor* widget = m_menu->FindActor(name))
            widget->SetVisible(project != nullptr);

    switch (m_tabs.GetSelected())
    {
    case Meshes:
        RefreshMeshesTab(project);
        break;
    case Slices:
        RefreshSliceSlider();
        break;
    // Handles the General and Auto-Seg tabs alike.
    default:
        RefreshGeneralTab(project);
        break;
    }
}

// Works out which editing controls apply and fills the radio buttons to match. Masks can be edited
// with a positive region selected, or without one when the manager is locked, the renderer's mask
// is disabled and the octree level is fixed.
void RoiToolMenuHandler::RefreshModeLists(VoxelProject* project)
{
    const ROIManager* roi = project ? project->GetROIManager() : nullptr;
    const auto renderer = RendererOf(project);
    const bool rendererMaskOff = renderer && renderer->GetMaskDisabled();
    const bool levelFixed = project && project->GetOctree()->GetIsLevelFixed();
    const bool masksOff = roi && roi->GetLocked() && rendererMaskOff;
    const bool maskEditing = (roi && roi->GetSelectedRoiID() > 0) || (masksOff && levelFixed);
    const bool resizable = levelFixed && rendererMaskOff;
    const int mode = roi ? roi->GetMaskEditMode() : RoiToolLogic::Paint;

    FillRadio(*m_menu, "roi_mask_mode_radio_button", {5, 1}, mode, k_maskModes);
    if (auto* modes = m_menu->FindActor<RadioButton>("roi_mask_mode_radio_button"))
    {
        SetVisibleAndEnabled(modes, maskEditing);
        // With the renderer's mask disabled the last label, Dilate, is hidden, leaving Paint to
        // Delete.
        modes->HideLastEntries(rendererMaskOff ? 1 : 0);
    }
    if (GUIActor* resize = m_menu->FindActor("resize_roi_checkbox"))
    {
        SetVisibleAndEnabled(resize, maskEditing && resizable);
        resize->SetChecked(roi && roi->GetEnableResizingForMaskOctree());
    }
    // Keeps the count within the four labels that exist. A project with 6 channels shows 4
    // buttons, and one is shown without a project.
    const int channels = project ? std::clamp(project->GetChannelCount(), 1, 4) : 1;
    FillRadio(*m_menu, "mask_dilate_channel_radio_button", {channels, 1}, roi ? roi->GetMaskDilateChannel() : 0,
              {k_channels.begin(), k_channels.begin() + channels});
    FillRadio(*m_menu, "mask_dilate_direction_radio_button", {4, 1}, ConfigManager::GetIntVariable("dilateDirLock"),
              k_dilateDirections);
    // The subtraction reverses the index: a setting of 0 selects entry 2, YZ-plane, and a setting
    // of 2 selects entry 0, XY-plane.
    FillRadio(*m_menu, "imaging_plane_radio_button", {1, 3},
              k_lastImagingPlane - ConfigManager::GetIntVariable("imagingPlaneFor2DSegmentation"), k_imagingPlanes);
    if (GUIActor* options = m_menu->FindActor("dilate_mask_options"))
        options->SetVisible(maskEditing && !rendererMaskOff && mode == RoiToolLogic::Dilate);
}

void RoiToolMenuHandler::SubscribeItems(GUIActor& list) const
{
    ::SubscribeItems(list, *GetCore().GetEventManager(), m_tool->IsRightHand());
}

void RoiToolMenuHandler::RefreshGeneralTab(VoxelProject* project)
{
    for (size_t i = 0; i < std::size(k_generalToggles); ++i)
        SetChecked(*m_menu, k_generalCheckBoxes[i], ConfigManager::GetBoolVariable(k_generalToggles[i].second));
    if (project)
        RefreshRegionList(*project);
    if (GUIActor* count = m_menu->FindActor("mask_count_text"))
        count->SetVisible(false);
    // The mask count and the trim button are switched off first, since RefreshMasks only ever
    // switches them on. Without this they would stay visible from the previous state.
    SetVisibleAndEnabled(m_menu->FindActor("trim_mask_button"), false);
    const ROIManager* roi = project ? project->GetROIManager() : nullptr;
    const auto renderer = RendererOf(project);
    RefreshMasks(project, roi && roi->GetLocked() && renderer && renderer->GetMaskDisabled());
}

void RoiToolMenuHandler::RefreshRegionList(VoxelProject& project)
{
    GUIActor* list = m_menu->FindActor("roi_list_container");
    if (!list || !m_regionTemplate)
        return;
    const ROIManager& roi = *project.GetROIManager();
    std::vector<int> ids;
    for (const auto& region : roi.GetRoiList())
        ids.push_back(region.id);
    const int selected = roi.GetSelectedRoiID();
    FillList(*list, *m_regionTemplate, k_itemHeight, ids, selected, [&](GUIActor& item, int id) {
        SetLabel(item, "item_name", "<b>" + RegionName(id) + "</b>");
        // Unselected regions with a negative id are darkened to set them apart; the selected item
        // keeps the look FillList gave it.
        if (id < 0 && id != selected)
            item.SetColor(Colour("AccentDarker"));
    });
    // Runs after the filling, because the items were only just created and have to be subscribed
    // before their buttons can send events.
    SubscribeItems(*list);
    if (auto* scroll = dynamic_cast<ScrollWindow*>(list))
    {
        scroll->SetInternalLength(float(ids.size()) * k_itemHeight);
        scroll->SetSnapInterval(k_scrollSnap);
    }
}

// Distinguishes four cases: a negative region lists its masks one by one; a positive one, or
// masksOff, shows only their number; no region but a dirty mask allows reset and trimming;
// anything else disables the reset. Without a project the reset is disabled and the list hidden as
// well.
void RoiToolMenuHandler::RefreshMasks(VoxelProject* project, bool masksOff)
{
    GUIActor* reset = m_menu->FindActor("roi_reset_button");
    const auto showMaskList = [&](bool shown) {
        for (const char* name : {"mask_list_label", "mask_list_background"})
            if (GUIActor* widget = m_menu->FindActor(name))
                widget->SetVisible(shown);
    };
    if (!project)
    {
        SetActionAvailable(reset, false);
        return showMaskList(false);
    }
    const ROIManager& roi = *project->GetROIManager();
    OctreeDriver& octree = *project->GetOctree();
    const auto renderer = RendererOf(project);
    const int mode = roi.GetMaskEditMode();
    const int selected = roi.GetSelectedRoiID();
    GUIActor* trim = m_menu->FindActor("trim_mask_button");

    if (selected < 0)
    {
        SetActionAvailable(reset, true);
        std::vector<int> ids;
        for (const uint16_t tag : octree.GetMaskedTags())
            ids.push_back(tag);
        // The current mask may have no voxels yet and so be missing from the octree's tags. It is
        // added so that the list always has a selected item: tags 2 and 5 with current mask 3 give
        // 2, 3, 5.
        const int current = roi.GetMaskID() & 0xFF;
        if (std::ranges::find(ids, current) == ids.end())
            ids.push_back(current);
        std::ranges::sort(ids);
        if (GUIActor* list = m_menu->FindActor("mask_list_container"); list && m_maskTemplate)
        {
            FillList(
                *list, *m_maskTemplate, k_itemHeight, ids, current,
                [](GUIActor& item, int id) {
                    SetLabel(item, "mask_name", "<b>#" + std::to_string(id) + "</b>");
                    // Palette channels run from 0 to 255 and widget colours from 0 to 1, hence the
                    // division.
                    if (GUIActor* swatch = item.FindActor("mask_color"))
                        swatch->SetColor(glm::vec4(GetPaletteColorRGBA(RoiRules::PaletteIndexOfMask(id))) / 255.0f);
                },
                "mask_root");
            SubscribeItems(*list);
            if (auto* scroll = dynamic_cast<ScrollWindow*>(list))
            {
                scroll->SetInternalLength(float(ids.size()) * k_itemHeight);
                scroll->SetSnapInterval(k_scrollSnap);
            }
        }
        showMaskList(true);
        SetVisibleAndEnabled(trim, true);
    }
    else if (selected > 0 || masksOff)
    {
        SetActionAvailable(reset, true);
        const size_t count = octree.GetMaskedTags().size();
        if (GUIActor* text = m_menu->FindActor("mask_count_text"))
            text->SetVisible(true);
        SetLabel(*m_menu, "mask_count_text",
                 "<b>This ROI contains<n>" + std::to_string(count) + (count == 1 ? " mask.</b>" : " masks.</b>"));
        showMaskList(false);
        // The button was hidden by RefreshGeneralTab and stays so while dilating, and also when
        // masksOff holds but the octree level is not fixed.
        if (mode != RoiToolLogic::Dilate && !(masksOff && !octree.GetIsLevelFixed()))
            SetVisibleAndEnabled(trim, true);
    }
    else if (renderer && renderer->GetMaskDirty())
    {
        if (reset)
            reset->SetEnabled(true);
        if (mode != RoiToolLogic::Dilate)
            SetVisibleAndEnabled(trim, true);
    }
    else
    {
        SetActionAvailable(reset, false);
        showMaskList(false);
    }
}

// Redraws this menu if the other hand, or a change that concerns both, has flagged it. Only this
// hand's flag is then lowered, so the other menu still gets its own redraw.
void RoiToolMenuHandler::FollowDirtyFlags(VoxelProject& project)
{
    ROIManager& roi = *project.GetROIManager();
    auto [right, left] = roi.GetAreMenusDirty();
    // Refers into the local copy of the flags, so clearing it has no effect on the manager until
    // SetAreMenusDirty writes the pair back.
    bool& mine = m_tool->IsRightHand() ? right : left;
    if (!mine)
        return;
    Refresh();
    mine = false;
    roi.SetAreMenusDirty({right, left});
}

// The per-frame step. Redraws come first, so that the holds advanced afterwards find the current
// widgets; work that a finished hold leaves behind, such as saving the mask, comes after them.
void RoiToolMenuHandler::Update(float seconds)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
    {
        // Without a project the menu is redrawn once, not on every frame. The flag is lowered as
        // soon as a project is back, so closing the next one triggers a redraw again.
        if (!m_refreshedWithoutProject)
        {
            m_meshCountShown = false;
            Refresh();
            m_refreshedWithoutProject = true;
        }
        return;
    }
    m_refreshedWithoutProject = false;
    if (m_menu)
        SetActionAvailable(m_menu->FindActor("launch_countdown_button"), project->GetROIManager()->GetLocked());
    FollowDirtyFlags(*project);
    // The exchange lowers the request before Refresh runs, so a request made during the redraw is
    // kept for the next frame.
    if (std::exchange(m_refreshRequested, false))
        Refresh();

    m_holds.Update(m_menu, seconds, *m_tool);
    // The count is left alone while the mesh button is held, when that button's countdown is
    // running.
    if (!m_holds.IsHeld("create_mesh"))
        UpdateMeshCount(*project);
    UpdateRegionDelete(seconds);
    // DeleteMask only raises this flag. When it runs from m_holds.Update above, the mask is saved
    // later in the same frame, and once however many deletions asked for it.
    if (std::exchange(m_maskSavePending, false))
        project->GetROIManager()->SaveRoiMask(false);
    TurnSpinner(seconds);
}

void RoiToolMenuHandler::TurnSpinner(float seconds)
{
    GUIActor* spinner = m_menu && s_segmenting ? m_menu->FindActor("supervoxelLoadingIcon") : nullptr;
    if (!spinner)
        return;
    // The remainder keeps the angle within one turn, so it does not lose precision over a long
    // segmentation. At 4 radians a second a turn takes about 1.6 seconds.
    m_spinnerAngle = std::fmod(m_spinnerAngle - k_spinnerSpeed * seconds, 2 * std::numbers::pi_v<float>);
    spinner->SetRotation(m_spinnerAngle);
}

// Times the hold on a region's delete button. Letting go of the trigger, or losing the controller
// that pressed it, cancels the hold and empties the bar; holding past the limit deletes the
// region.
void RoiToolMenuHandler::UpdateRegionDelete(float seconds)
{
    if (m_heldRegion == 0)
        return;
    const auto* devices = m_tool->GetComponent<DefaultToolDevices>();
    const ControllerPtr controller = devices ? devices->GetPointerController(m_regionPointer) : nullptr;
    // Looked up again on each call, because Refresh rebuilds the list and a stored pointer to an
    // item could be left dangling.
    GUIActor* item = m_menu ? m_menu->FindActor("item_root_" + std::to_string(m_heldRegion)) : nullptr;
    GUIActor* progress = item ? item->FindActor("delete_progress") : nullptr;
    const auto showProgress = [&](float percent) {
        if (progress)
            progress->SetParameter(GUIAnchorKind::Width, GUIAnchorUnit::Relative, percent);
    };
    if (!controller || !Hands::IsPressed(*controller, Controller::Trigger))
    {
        m_heldRegion = 0;
        m_regionHeldSeconds = 0;
        return showProgress(0);
    }
    m_regionHeldSeconds += seconds;
    // The bar grows in proportion to the time held: 1.25 of 2.5 seconds gives 50 percent.
    if (m_regionHeldSeconds <= k_regionDeleteSeconds)
        return showProgress(k_fullWidth * m_regionHeldSeconds / k_regionDeleteSeconds);
    showProgress(0);
    // The hold is cleared before the deletion, so the same press cannot delete again on the next
    // frame. The bar is reset earlier still, as DeleteRegion refreshes the menu and rebuilds the
    // items that hold it.
    const int id = std::exchange(m_heldRegion, 0);
    m_regionHeldSeconds = 0;
    controller->SetHapticPulse(1.0f);
    DeleteRegion(id);
}

bool RoiToolMenuHandler::DeleteRegion(int id)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return false;
    ROIManager& roi = *project->GetROIManager();
    // Read before the erase, so the comparison does not depend on what EraseROI does to the
    // selection. If the erased region was the selected one, the selection goes to 0, meaning none.
    const int selected = roi.GetSelectedRoiID();
    roi.EraseROI(id, false);
    if (selected == id)
        roi.SelectRoiByID(0);
    Refresh();
    MarkOtherMenuDirty();
    // Comes after the selection is settled, since the plot shows the masks of the selected region.
    RefreshMaskStatistics(*project);
    return true;
}

// Clears one mask in the renderer, passes the change on to other players and recomputes what
// depends on the masks. Returns false, having done nothing, when there is no renderer.
bool RoiToolMenuHandler::DeleteMask(int id)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    const auto renderer = RendererOf(project);
    if (!renderer)
        return false;
    renderer->ClearMask(uint16_t(id));
    MultiplayerClient* client = GetCore().GetMultiplayerClient();
    // Sent only if the rules give flags for this id and the client is in an active state; the
    // local deletion goes ahead either way.
    if (const std::optional flags = RoiRules::ClearFlags(id); flags && client && client->IsActiveState())
    {
        MaskStroke stroke;
        stroke.flags = *flags;
        client->UpdateRoiMask(stroke);
    }
    project->CreateHistogram();
    project->CalculateColoc();
    project->GetOctree()->SetCountVolume(true);
    // Saving is left to Update, which does it once the holds have been processed.
    m_maskSavePending = true;
    return true;
}

bool RoiToolMenuHandler::Trim()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return false;
    // Only sets a flag on the octree; no mask data is changed in this call.
    project->GetOctree()->SetCullMask(true);
    return true;
}
