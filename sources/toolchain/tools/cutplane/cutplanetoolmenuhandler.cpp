/*
 * Runs the cut plane menu with its two tabs, the settings of the hand and the list of cuts.
 * OnMenuEvent finds a handler by the name of the action; the handler changes a setting, the octree
 * or the project, and some ask for a rebuild, which Update carries out on its next run. The menus
 * of the two hands notify each other through a pair of dirty flags in the project's
 * CutPlaneManager, which Update polls. A cut is deleted by a hold that m_holds times. CutPlane
 * calls in from outside to set the slab width and the checkboxes and to request rebuilds.
 */
#include "toolchain/tools/cutplane/cutplanetoolmenuhandler.h"

#include "core.h"
#include "foundation/cutplanemanager/cutplanemanager.h"
#include "foundation/headslabmanager/headslabmanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "keyframes/currentkeyframe.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/project.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/cutplane/cutplane.h"
#include "toolchain/tools/cutplane/cutplanesettings.h"
#include "toolchain/tools/cutplane/rules/cutplanegeometry.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

#include <cmath>
#include <map>

using ZR::BasicEvents::GUIAction;
using ZR::BasicEvents::GUIPress;
namespace Settings = CutPlaneSettings;

namespace
{
const bool k_registered = ToolchainRegistry::Register<CutPlaneToolMenuHandler>("CutPlaneToolMenuHandler");

constexpr float k_itemHeight = 90;
constexpr float k_deleteSeconds = 1.0f;
// Brings colour components of 0 to 255 into the range 0 to 1, so 255 becomes 1.
constexpr float k_colorScale = 1.0f / 255;

/// The least and the most width of a slab through the volume.
std::pair<float, float> SlabWidthRange(const VoxelProject& project)
{
    const ProjectIO::Project file = project.GetProjectFile();
    const glm::vec3 voxel = file.GetVoxelSize(), dimensions = file.GetProjectDimensions();
    // Clamping zero and infinity yields the two ends of the range, so the limits are defined in
    // ClampSlabWidth alone.
    return {CutPlaneGeometry::ClampSlabWidth(0, voxel, dimensions),
            CutPlaneGeometry::ClampSlabWidth(INFINITY, voxel, dimensions)};
}

std::string SlabWidthText(const VoxelProject& project, float width)
{
    return ZR::Format("%.2f %s", width, project.GetProjectFile().GetVoxelUnit().c_str());
}

// A plane needs a normal, so four zeros cannot be one and mark a free place. The comparison is
// exact, with no tolerance for small values.
bool IsUsed(const glm::vec4& plane) { return plane != glm::vec4(0); }
} // namespace

// The row template is loaded once and serves every rebuild of the list. The delete button has to
// be held for k_deleteSeconds, after which DeleteCut gets the index of its row.
CutPlaneToolMenuHandler::CutPlaneToolMenuHandler(Tool* tool)
    : ToolMenuHandler(tool),
      m_itemTemplate(GUILoader::GetInstance().LoadDOC("CutPlaneItemTemplate.xml")),
      m_tabs({{"settings", "Settings"}, {"cuts", "Cuts"}}),
      m_holds({{"delete_item",
                "delete_progress",
                [] { return k_deleteSeconds; },
                [this](int index) { return DeleteCut(index); },
                {},
                "item_root",
                false}})
{
}

CutPlaneToolMenuHandler::~CutPlaneToolMenuHandler() = default;

// Must give the same answer as CutPlane::IsRightHand, or the menu would change the settings of the
// hand that the tool does not use.
bool CutPlaneToolMenuHandler::IsRightHand() const
{
    const ControllerPtr& controller = m_tool->GetController();
    return controller ? controller->isRightHand : m_tool->IsRightHand();
}

CutPlane* CutPlaneToolMenuHandler::GetLogic() const { return m_tool->GetComponent<CutPlane>(); }

std::unique_ptr<GUIActor> CutPlaneToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout("CutPlaneToolMenu.xml");
    if (!root)
        return nullptr;
    // Every load shows the settings.
    m_tabs.Select(*root, Settings);
    RefreshMenu();
    return root;
}

void CutPlaneToolMenuHandler::RefreshMenu()
{
    if (!m_menu)
        return;
    // Done for either tab, so that no rows of an earlier list remain when the settings are shown
    // or the project is gone.
    EmptyList(m_menu->FindActor("cut_list_container"));
    VoxelProject* project = GetCore().GetCurrentProject();
    if (m_tabs.GetSelected() == Cuts)
        RefreshCutList(project);
    else
        RefreshSettings(project);
}

void CutPlaneToolMenuHandler::RefreshCutList(VoxelProject* project)
{
    SetChecked(*m_menu, "show_all_checkbox", ConfigManager::GetBoolVariable(Settings::k_showAllPlanes));
    GUIActor* list = m_menu->FindActor("cut_list_container");
    if (!project || !list || !m_itemTemplate)
        return;

    const OctreeDriver& octree = *project->GetOctree();
    const std::vector<glm::vec4> planes = octree.GetCutPlaneList();
    // Holds places in the full list and not row numbers: planes at 0 and 3 give {0, 3}. The row
    // for place 3 is then put at 3 * 90 = 270 points and labelled #3.
    std::vector<int> used;
    for (size_t index = 0; index < planes.size(); ++index)
        if (IsUsed(planes[index]))
            used.push_back(int(index));
    const CutPlaneManager& colors = *project->GetCutPlaneManager();
    FillList(*list, *m_itemTemplate, k_itemHeight, used, octree.GetCutplaneIndex(), [&](GUIActor& item, int index) {
        // A cut keeps its place in the list of ten, so a deleted one leaves a gap.
        item.SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, float(index) * k_itemHeight);
        SetLabel(item, "item_name", ZR::Format("<b>#%d</b>", index));
        if (GUIActor* color = item.FindActor("item_color"))
            color->SetColor(colors.GetCutPlaneColor(index) * k_colorScale);
    });
    // Comes after FillList, because the rows must exist before they can be subscribed.
    SubscribeItems(*list, *GetCore().GetEventManager(), IsRightHand());
    if (auto* scroll = dynamic_cast<ScrollWindow*>(list))
    {
        // Rows stand at their index and not one after the other, so the length must cover the free
        // places too: ten places need 900 points.
        scroll->SetInternalLength(float(planes.size()) * k_itemHeight);
        scroll->SetSnapInterval(k_itemHeight);
    }
}

void CutPlaneToolMenuHandler::RefreshSettings(VoxelProject* project)
{
    const bool right = IsRightHand();
    SetChecked(*m_menu, "slab_clipping_checkbox", Settings::GetBool(Settings::k_useSlabClipping, right));
    if (project)
    {
        const auto [lowest, highest] = SlabWidthRange(*project);
        const float stored = Settings::GetFloat(Settings::k_slabWidth, right);
        // The stored width may not fit the volume that is open now. With a range of 2 to 100, a
        // stored 150 is shown as 100 and written back; a width within the range is not written
        // again.
        const float width = std::clamp(stored, lowest, highest);
        if (width != stored)
            Settings::SetFloat(Settings::k_slabWidth, right, width);
        SetSlider(*m_menu, "slab_width_slider", lowest, highest, width);
        SetValueLabel(*m_menu, "slab_width_value", SlabWidthText(*project, width));
    }
    SetChecked(*m_menu, "show_patch_checkbox", Settings::GetBool(Settings::k_showPatch, right));
    // Unlike the other checkboxes here, this one shows a state of the project's octree, so it is
    // off without a project.
    SetChecked(*m_menu, "orthogonal_patch_checkbox", project && project->GetOctree()->GetIsOrthogonalPatchesEnabled());

    const float patchSize = Settings::GetFloat(Settings::k_patchSize, right);
    if (auto* slider = m_menu->FindActor<Slider>("patch_size_slider"))
        slider->SetValue(patchSize);
    SetValueLabel(*m_menu, "patch_size_value", ZR::Format("%.3f", patchSize));

    const float angle = ConfigManager::GetFloatVariable(Settings::k_angleOffset);
    if (auto* slider = m_menu->FindActor<Slider>("cutplane_angle_offset_slider"))
        slider->SetValue(angle);
    SetValueLabel(*m_menu, "cutplane_angle_offset_value", ZR::Format("%d", int(angle)));

    const bool snap = ConfigManager::GetBoolVariable(Settings::k_snapToAxis);
    SetChecked(*m_menu, "snap_to_axis_checkbox", snap);
    // The handler SetSnapToAxis stores the setting without telling the tool. The rebuild that it
    // requests passes the value on here.
    if (CutPlane* logic = GetLogic())
        logic->SetSnapToAxis(snap);
}

void CutPlaneToolMenuHandler::SetSlabWidth(float width)
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;
    const auto [lowest, highest] = SlabWidthRange(*project);
    // Serves the dial, whose steps may lead past either end. The clamped width goes to the slider
    // and label if a menu is loaded, and to the setting in any case. Without a project there is no
    // range, and nothing is stored.
    width = std::clamp(width, lowest, highest);
    if (m_menu)
    {
        if (auto* slider = m_menu->FindActor<Slider>("slab_width_slider"))
            slider->SetValue(width);
        SetValueLabel(*m_menu, "slab_width_value", SlabWidthText(*project, width));
    }
    Settings::SetFloat(Settings::k_slabWidth, IsRightHand(), width);
}

void CutPlaneToolMenuHandler::RequestRebuild(bool rebuild)
{
    // Passing false withdraws a request of this menu that is still pending, but the flags of both
    // hands are set all the same.
    m_rebuildRequested = rebuild;
    if (VoxelProject* project = GetCore().GetCurrentProject())
        project->GetCutPlaneManager()->SetAreMenusDirty({true, true});
}

void CutPlaneToolMenuHandler::MarkOtherMenuDirty()
{
    if (VoxelProject* project = GetCore().GetCurrentProject())
    {
        const bool right = IsRightHand();
        // The pair holds the right hand first and the left second, so a call from the right hand
        // writes {false, true}. This also clears the caller's own flag, so the caller has to
        // refresh itself or request a rebuild.
        project->GetCutPlaneManager()->SetAreMenusDirty({!right, right});
    }
}

// Called when the radial item switches the setting. It moves the checkbox alone, as the setting is
// already stored, and the menu may not be loaded.
void CutPlaneToolMenuHandler::SetShowPatchCheckbox(bool checked)
{
    if (m_menu)
        SetChecked(*m_menu, "show_patch_checkbox", checked);
}

void CutPlaneToolMenuHandler::SetSlabClippingCheckbox(bool checked)
{
    if (m_menu)
        SetChecked(*m_menu, "slab_clipping_checkbox", checked);
}

bool CutPlaneToolMenuHandler::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    // Ends the hold wherever the pointer is, since a release away from the delete button does not
    // reach ReleaseDelete. Returning false leaves the release to other components, such as
    // CutPlane, which needs it to end its cut.
    if (button == Controller::Trigger && m_tabs.GetSelected() == Cuts)
        m_holds.CancelAll(m_menu);
    return false;
}

void CutPlaneToolMenuHandler::Update(float seconds)
{
    const BaseProject* loaded = GetCore().GetProject();
    if (!loaded)
    {
        // The exchange returns the former value, so the menu is refreshed once when the project
        // goes and not on every update after that.
        if (!std::exchange(m_refreshedWithoutProject, true))
            RefreshMenu();
        return;
    }
    if (m_menu)
    {
        const HeadSlabManager& slab = *loaded->GetSlabManager();
        // Polled because the other hand can take over the head slab. The box is ticked only in the
        // menu of the hand that holds it.
        SetChecked(*m_menu, "head_slab_checkbox", slab.IsEnabled() && slab.IsRightHand() == IsRightHand());
    }
    // Rearmed here, so that the next time the project goes the menu is refreshed again.
    m_refreshedWithoutProject = false;
    if (VoxelProject* project = GetCore().GetCurrentProject())
        FollowDirtyFlags(*project);
    if (std::exchange(m_rebuildRequested, false))
        RefreshMenu();

    // Comes last, after any rebuild. A completed hold deletes a cut, and DeleteCut refreshes the
    // list itself.
    m_holds.Update(m_menu, seconds, *m_tool);
}

void CutPlaneToolMenuHandler::FollowDirtyFlags(VoxelProject& project)
{
    CutPlaneManager& manager = *project.GetCutPlaneManager();
    auto dirty = manager.GetAreMenusDirty();
    // Refers into the local copy, so clearing it takes effect only when the pair is written back
    // below. The other hand's flag is written back as it was read, and its menu still gets its
    // refresh.
    bool& mine = IsRightHand() ? dirty.first : dirty.second;
    if (!std::exchange(mine, false))
        return;
    RefreshMenu();
    manager.SetAreMenusDirty(dirty);
}

bool CutPlaneToolMenuHandler::DeleteCut(int index)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return false;
    OctreeDriver& octree = *project->GetOctree();
    if (index < 0 || index >= CutPlaneManager::k_colorCount)
        return true;
    // Later cuts keep their colours; this one's is the last to be used again.
    project->GetCutPlaneManager()->MoveColorToEnd(index);
    // Read before the removal, so that the test below compares the index that was current when the
    // hold completed.
    const int current = octree.GetCutplaneIndex();
    octree.RemoveCutplane(index);
    // Fetched after the removal, so that the session gets the list without the deleted cut.
    std::vector<glm::vec4> planes = octree.GetCutPlaneList();
    GetCore().GetMultiplayerClient()->UpdateCutplanes(planes);
    UpdateWorldStateKeyFrame(GetCore());
    // Deleting the current cut makes place 0 the current one. Deleting another cut leaves the
    // choice alone.
    if (current == index)
        octree.SelectCutplaneIndex(0);
    RefreshMenu();
    MarkOtherMenuDirty();
    return true;
}

void CutPlaneToolMenuHandler::OnMenuPress(const GUIPress& event)
{
    if (event.action != "delete_item" || !ParseIndex(event.argument))
        return;
    // Drops a hold that may still be running, so that at most one cut is being held for deletion.
    m_holds.CancelAll(m_menu);
    m_holds.Press(event.action, event.argument, event.pointer);
}

void CutPlaneToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    static const std::map<std::string, Handler> k_handlers{
        {"settingsTab", &CutPlaneToolMenuHandler::SelectTab},
        {"cutsTab", &CutPlaneToolMenuHandler::SelectTab},
        {"select_cut", &CutPlaneToolMenuHandler::SelectCut},
        {"show_all", &CutPlaneToolMenuHandler::ShowAll},
        {"delete_item", &CutPlaneToolMenuHandler::ReleaseDelete},
        {"slab_clipping", &CutPlaneToolMenuHandler::SetSlabClipping},
        {"head_slab", &CutPlaneToolMenuHandler::SetHeadSlab},
        {"slab_width", &CutPlaneToolMenuHandler::SetSlabWidthFromSlider},
        {"data_patch", &CutPlaneToolMenuHandler::SetDataPatch},
        {"orthogonal_patches", &CutPlaneToolMenuHandler::SetOrthogonalPatches},
        {"cut_patch_size", &CutPlaneToolMenuHandler::SetPatchSize},
        {"snap_to_axis", &CutPlaneToolMenuHandler::SetSnapToAxis},
        {"cutplane_angle_offset", &CutPlaneToolMenuHandler::SetAngleOffset},
    };
    const auto handler = k_handlers.find(event.action);
    // The handlers dereference m_menu without a test of their own and rely on this one. An action
    // that is not in the table is ignored.
    if (handler != k_handlers.end() && m_menu)
        (this->*handler->second)(event);
}

void CutPlaneToolMenuHandler::SelectTab(const GUIAction& event)
{
    if (const std::optional tab = m_tabs.Find(event.action))
        m_tabs.Select(*m_menu, *tab);
    // The contents of a tab are filled in when it is shown, so a switch needs a rebuild.
    m_rebuildRequested = true;
}

void CutPlaneToolMenuHandler::SelectCut(const GUIAction& event)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    const std::optional index = ParseIndex(event.argument);
    if (!project || !index || *index >= CutPlaneManager::k_colorCount)
        return;
    project->GetOctree()->SelectCutplaneIndex(*index);
    // The rebuild passes the new current index to FillList, and the other hand's list needs the
    // same.
    m_rebuildRequested = true;
    MarkOtherMenuDirty();
}

void CutPlaneToolMenuHandler::ShowAll(const GUIAction& event)
{
    ConfigManager::SetBoolVariable(Settings::k_showAllPlanes, event.checked);
    // The tool works from its own copy of this setting, so storing it is not enough.
    if (CutPlane* logic = GetLogic())
        logic->SetShowAllPlanes(event.checked);
    m_rebuildRequested = true;
    MarkOtherMenuDirty();
}

/// The delete button released over itself ends its hold.
void CutPlaneToolMenuHandler::ReleaseDelete(const GUIAction& event) { m_holds.Release(m_menu, event.action); }

void CutPlaneToolMenuHandler::SetSlabClipping(const GUIAction& event)
{
    Settings::SetBool(Settings::k_useSlabClipping, IsRightHand(), event.checked);
    // The radial item shows the same state and has to follow. This does not lead back here, since
    // ShowSlabClippingState changes just the icon and the label.
    if (CutPlane* logic = GetLogic())
        logic->ShowSlabClippingState(event.checked);
}

void CutPlaneToolMenuHandler::SetHeadSlab(const GUIAction& event)
{
    if (const BaseProject* loaded = GetCore().GetProject())
    {
        loaded->GetSlabManager()->SetEnabled(event.checked);
        // A project has one head slab, and the hand that last used its checkbox holds it. If the
        // right hand ticks the box while the left one has the slab, the left menu clears its own
        // box in Update.
        loaded->GetSlabManager()->SetRightHand(IsRightHand());
    }
}

void CutPlaneToolMenuHandler::SetSlabWidthFromSlider(const GUIAction& event)
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    // A value of NaN or infinity must not reach the settings, as the width is later used to place
    // the planes. The range is not checked here: RefreshSettings has given the slider its ends.
    if (m_tabs.GetSelected() != Settings || !project || !std::isfinite(event.value0))
        return;
    Settings::SetFloat(Settings::k_slabWidth, IsRightHand(), event.value0);
    SetValueLabel(*m_menu, "slab_width_value", SlabWidthText(*project, event.value0));
}

void CutPlaneToolMenuHandler::SetDataPatch(const GUIAction& event)
{
    Settings::SetBool(Settings::k_showPatch, IsRightHand(), event.checked);
}

void CutPlaneToolMenuHandler::SetOrthogonalPatches(const GUIAction& event)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;
    // This state belongs to the octree of the project and not to a setting of the hand, so there
    // is nothing to change without a project.
    project->GetOctree()->EnableOrthogonalPatches(event.checked);
    m_rebuildRequested = true;
    MarkOtherMenuDirty();
}

void CutPlaneToolMenuHandler::SetPatchSize(const GUIAction& event)
{
    // Ignored unless the settings tab is selected, as for the slab width.
    if (m_tabs.GetSelected() != Settings || !std::isfinite(event.value0))
        return;
    Settings::SetFloat(Settings::k_patchSize, IsRightHand(), event.value0);
    SetValueLabel(*m_menu, "patch_size_value", ZR::Format("%.3f", event.value0));
}

void CutPlaneToolMenuHandler::SetSnapToAxis(const GUIAction& event)
{
    ConfigManager::SetBoolVariable(Settings::k_snapToAxis, event.checked);
    m_rebuildRequested = true;
    // Both hands share this setting, so the other menu has to show the change as well.
    MarkOtherMenuDirty();
}

/// Whole degrees, which the session hears too.
void CutPlaneToolMenuHandler::SetAngleOffset(const GUIAction& event)
{
    if (!std::isfinite(event.value0))
        return;
    // Rounds to the nearest degree, with halves away from zero: 12.6 gives 13, and -12.5 gives
    // -13. The rounded angle is what is stored, sent and shown, so the three agree.
    const int angle = int(std::lround(event.value0));
    ConfigManager::SetFloatVariable(Settings::k_angleOffset, float(angle));
    GetCore().GetMultiplayerClient()->UpdateCutplaneAngleOffset(float(angle));
    SetValueLabel(*m_menu, "cutplane_angle_offset_value", ZR::Format("%d", angle));
    // Both hands share the angle, so the other menu must follow. This one has its label set
    // directly above and needs no rebuild.
    if (VoxelProject* project = GetCore().GetCurrentProject())
        MarkOtherHandsMenu(*project->GetCutPlaneManager(), IsRightHand());
}
