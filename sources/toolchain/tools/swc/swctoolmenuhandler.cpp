/*
 * Fills the tracing tool's menu from the hand's settings and the logic's state, and turns the
 * events of its widgets into changes of the same two. Options such as the patch size live in
 * ConfigManager under keys ending in the hand's letter, so each hand keeps its own; modes live
 * only in SWCToolLogic, and their check boxes are derived from it. Events enter through
 * OnMenuEvent, which either writes a setting, switches the logic's state, or has the helper graph
 * cleared or calculated. The menu may be absent when a method runs, so those reachable without it
 * test m_menu first.
 */
#include "toolchain/tools/swc/swctoolmenuhandler.h"

#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/swcmanager/skeleton/swctypes.h"
#include "foundation/swcmanager/swcmanager.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/swc/rules/swcrules.h"
#include "toolchain/tools/swc/swctoollogic.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrgui/zrguiradiobutton.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <cmath>

using ZR::BasicEvents::GUIAction;
using State = SWCToolState;

namespace
{
constexpr const char* k_layout = "SWCToolMenu.xml";
// The position is the value stored under "assistedTracingCh.", so 0 stands for "None". The array's
// length also caps the choice at four channels.
constexpr const char* k_channelNames[] = {"None", "Ch. 1", "Ch. 2", "Ch. 3", "Ch. 4"};
constexpr glm::vec4 k_channelColor(0.298f, 0.616f, 0.741f, 1.0f);
/// Points per row of the node type list.
constexpr float k_typeRowHeight = 70;
/// Percent of the row per channel.
constexpr float k_channelWidth = 20;
/// The controls that must wait for the helper graph.
constexpr const char* k_linkingControls[] = {
    "edit_node_type_checkbox", "sholl_analysis_checkbox", "knn_slider", "calculate_nodes", "clear_nodes",
    "linker_type_checkbox"};

// Exists for its initialiser, which registers the class under this name before any menu is asked
// for by it.
const bool k_registered = ToolchainRegistry::Register<SWCToolMenuHandler>("SWCToolMenuHandler");

// Null both without a project and when the project has no skeleton manager, so callers need a
// single test.
SWCManager* SkeletonOf(const BaseProject* project) { return project ? project->GetSWCManager() : nullptr; }

// A trace in progress counts as linking too, which keeps the linking box ticked while nodes are
// being joined.
bool IsLinking(State state) { return state == State::Linking || state == State::LinkTracing; }
} // namespace

// Looked up afresh on each call and null if the tool has no such component. SelectNodeType and
// Recalculate use it unchecked because OnMenuEvent, their caller, has already returned on null.
SWCToolLogic* SWCToolMenuHandler::GetLogic() const { return m_tool->GetComponent<SWCToolLogic>(); }

std::string SWCToolMenuHandler::HandKey(const char* name) const
{
    // For example "patchSize" becomes "patchSizeR" on the right hand, and "assistedTracingCh."
    // becomes "assistedTracingCh.L" on the left.
    return std::string(name) + (m_tool->IsRightHand() ? "R" : "L");
}

std::unique_ptr<GUIActor> SWCToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    // Without a controller the layout is handed back unfilled. From here on m_menu is used
    // unchecked, so LoadLayout must have set it whenever it returns a root.
    if (!root || !m_tool->GetController())
        return root;

    const VoxelProject* project = GetCore().GetCurrentProject();
    SetChecked(*m_menu, "trace_cut_checkbox", ConfigManager::GetBoolVariable(HandKey("swcCut").c_str()));
    SetChecked(*m_menu, "swctool_lockRadius", ConfigManager::GetBoolVariable(HandKey("lockRadius").c_str()));
    if (project && project->GetCountingPointManager())
        SetChecked(*m_menu, "show_counting_points_checkbox", project->GetCountingPointManager()->GetShowCount());
    RefreshCheckBoxes();
    FillChannels(project);
    const float patchSize = ConfigManager::GetFloatVariable(HandKey("patchSize").c_str());
    if (auto* slider = dynamic_cast<Slider*>(m_menu->FindActor("patch_size_slider")))
        slider->SetValue(patchSize);
    SetValueLabel(*m_menu, "patch_size_value", ZR::Format("%.2f", patchSize));
    FillNodeTypes();
    m_tabs.Show(*m_menu);
    // Also greys the linking controls if a calculation is running, so a menu opened in the middle
    // of one starts out right.
    ApplyTab();
    return root;
}

/// "None" and each channel of the project, in one row.
void SWCToolMenuHandler::FillChannels(const VoxelProject* project)
{
    // The cast gives null for a missing actor and for one of another type, so a changed layout
    // merely loses the list.
    auto* channels = dynamic_cast<RadioButton*>(m_menu->FindActor("swc_channel_radio_button"));
    if (!channels)
        return;
    // One column more than there are channels, for "None": two channels give 3 columns, six give 7
    // cut to 5, and no project leaves "None" alone.
    const int count = std::clamp(project ? project->GetChannelCount() + 1 : 1, 1, int(std::size(k_channelNames)));
    const int chosen = ConfigManager::GetIntVariable(HandKey("assistedTracingCh.").c_str());
    channels->FillCheckBoxList({1, count}, chosen, {k_channelNames, k_channelNames + count}, k_channelColor);
    channels->SetVisible(true);
    channels->SetEnabled(true);
    // The width grows with the columns so that each stays equally wide: 3 columns take 60 percent,
    // 5 take the full row.
    channels->SetParameter(GUIAnchorKind::Width, GUIAnchorUnit::Relative, k_channelWidth * float(count));
    channels->SetLabelSide(GUIAnchorKind::Bottom);
}

/// One row per entry of "swcTypes", in its palette colour, the logic's type checked.
void SWCToolMenuHandler::FillNodeTypes()
{
    // Rows follow the order of this list. SelectNodeType reads it again to turn a row number back
    // into a type, so both must use the same source.
    const SWCRules::NodeTypes types = SWCTypes::Configured();
    std::vector<std::string> names;
    std::vector<glm::vec4> colors;
    for (const auto& [id, name] : types)
    {
        names.push_back(name);
        // The palette gives components from 0 to 255, while the widget is given 0 to 1 with full
        // opacity.
        colors.push_back(glm::vec4(glm::vec3(GetPaletteColorInt(id)) / 255.0f, 1));
    }
    // Three types make 210 points. The scroll window gets its length even when there are no types,
    // and then has nothing to scroll.
    const float length = float(types.size()) * k_typeRowHeight;
    if (auto* scroll = dynamic_cast<ScrollWindow*>(m_menu->FindActor("swc_types_scrollwindow")))
        scroll->SetInternalLength(length);
    auto* list = dynamic_cast<RadioButton*>(m_menu->FindActor("swc_color_radio_button"));
    if (!list || types.empty())
        return;
    list->SetParameter(GUIAnchorKind::Height, GUIAnchorUnit::Points, length);
    // The logic holds a type id, not a row, hence the search. Without a logic the first row is
    // checked.
    const int selected = GetLogic() ? SWCRules::IndexOfNodeType(types, GetLogic()->GetNodeType()) : 0;
    list->FillCheckBoxList({int(types.size()), 1}, selected, names, colors);
}

void SWCToolMenuHandler::ApplyTab()
{
    if (!m_menu)
        return;
    m_tabs.Show(*m_menu);
    const SWCManager* skeleton = SkeletonOf(GetCore().GetProject());
    // The helper radius is read from the skeleton each time this tab is applied, so a value
    // changed elsewhere shows up when the tab is opened.
    if (m_tabs.GetSelected() == Assisted && skeleton)
    {
        const int radius = int(skeleton->GetHelperGraphRadius());
        SetValueLabel(*m_menu, "knn_value", ZR::Format("%d", radius));
        if (auto* slider = dynamic_cast<Slider*>(m_menu->FindActor("knn_slider")))
            slider->SetValue(float(radius));
    }
    // No logic counts as no calculation, which leaves the controls enabled.
    SetControlsEnabled(!GetLogic() || !GetLogic()->IsCalculatingNodes());
}

void SWCToolMenuHandler::SetControlsEnabled(bool enabled)
{
    if (!m_menu)
        return;
    // Names that the layout lacks are skipped.
    for (const char* name : k_linkingControls)
        if (GUIActor* control = m_menu->FindActor(name))
            control->SetEnabled(enabled);
}

void SWCToolMenuHandler::RefreshCheckBoxes()
{
    const SWCToolLogic* logic = GetLogic();
    if (!m_menu || !logic)
        return;
    // The logic has one state at a time, so at most one of the three boxes ends up ticked;
    // choosing a mode thereby unticks the others.
    const State state = logic->GetState();
    if (GetCore().GetProject())
        SetChecked(*m_menu, "edit_node_type_checkbox", state == State::EditingType);
    SetChecked(*m_menu, "sholl_analysis_checkbox", state == State::Sholl);
    SetChecked(*m_menu, "linker_type_checkbox", IsLinking(state));
}

void SWCToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    SWCToolLogic* logic = GetLogic();
    if (!logic)
        return;
    VoxelProject* project = GetCore().GetCurrentProject();
    const bool loaded = GetCore().GetProject() != nullptr;
    const std::string& name = event.action;
    // Unticking a box leads to Idle whatever the mode was. Without a current project the event
    // changes nothing.
    const auto setMode = [&](State on) {
        if (project)
            logic->SetState(event.checked ? on : State::Idle);
    };

    if (name == "swctool_snapping")
        SetSnapping(event.argument);
    else if (name == "swctool_cut")
        ConfigManager::SetBoolVariable(HandKey("swcCut").c_str(), event.checked);
    else if (name == "swc_patch_size")
        SetPatchSize(event.value0);
    else if (name == "swctool_lockRadius")
        ConfigManager::SetBoolVariable(HandKey("lockRadius").c_str(), event.checked);
    else if (name == "select_swc_color")
        SelectNodeType(event.argument);
    else if (name == "wrist_selection_action")
        logic->ClearNodes();
    else if (name == "edit_node_type")
        setMode(State::EditingType);
    else if (name == "linker_type")
        setMode(State::Linking);
    else if (name == "show_counting_points")
    {
        if (project && project->GetCountingPointManager())
            project->GetCountingPointManager()->SetShowCount(event.checked);
    }
    else if (const std::optional<int> tab = m_tabs.Find(name))
    {
        m_tabs.Select(*m_menu, *tab);
        ApplyTab();
    }
    else if (name == "clear_nodes" && loaded)
    {
        // The graph is hidden in the manager before the logic drops it. ClearNodes waits for
        // running linking work, so this press can hold up the frame.
        if (SWCManager* skeleton = SkeletonOf(project))
            skeleton->SetVisualizeHelperGraph(false);
        logic->ClearNodes();
    }
    else if (name == "calculate_nodes" && loaded)
        Recalculate();
    else if (name == "set_knn_radius")
        SetHelperRadius(event.value0);
    else if (name == "sholl_analysis")
        setMode(State::Sholl);
}

void SWCToolMenuHandler::SetSnapping(const std::string& argument)
{
    // Text that is no index leaves the stored channel as it was.
    if (const std::optional<int> channel = ParseIndex(argument))
        ConfigManager::SetIntVariable(HandKey("assistedTracingCh.").c_str(), *channel);
}

/// An index past the entries of "swcTypes" changes nothing.
void SWCToolMenuHandler::SelectNodeType(const std::string& argument)
{
    const std::optional<int> index = ParseIndex(argument);
    const SWCRules::NodeTypes types = SWCTypes::Configured();
    // The row is translated into the entry's id, as ids need not match row numbers.
    if (const auto* type = index ? SWCRules::NodeTypeAt(types, *index) : nullptr)
        GetLogic()->SetNodeType(type->first);
}

void SWCToolMenuHandler::SetPatchSize(float size)
{
    // Keeps a NaN or an infinity out of the stored setting, where it would outlast the menu.
    if (!std::isfinite(size))
        return;
    ConfigManager::SetFloatVariable(HandKey("patchSize").c_str(), size);
    if (m_menu)
        SetValueLabel(*m_menu, "patch_size_value", ZR::Format("%.2f", size));
}

void SWCToolMenuHandler::SetHelperRadius(float radius)
{
    SWCManager* skeleton = SkeletonOf(GetCore().GetProject());
    if (!m_menu || !std::isfinite(radius))
        return;
    // With no skeleton to hold the value, the slider goes back to 1 and the label stays unchanged.
    if (!skeleton)
    {
        if (auto* slider = dynamic_cast<Slider*>(m_menu->FindActor("knn_slider")))
            slider->SetValue(1);
        return;
    }
    // The skeleton gets the full value while the label drops the fraction: 7.8 is shown as 7.
    skeleton->SetHelperGraphRadius(radius);
    SetValueLabel(*m_menu, "knn_value", ZR::Format("%d", int(radius)));
}

/// Clear, then calculate; a hand in linking mode stays in it.
void SWCToolMenuHandler::Recalculate()
{
    SWCToolLogic& logic = *GetLogic();
    // Read before clearing, so that the decision below rests on the mode in which the button was
    // pressed. A trace in progress comes back as plain Linking.
    const State state = logic.GetState();
    // Must come first: CalculateNodes does nothing while a graph built since the last clearing
    // exists.
    logic.ClearNodes();
    logic.CalculateNodes();
    if (IsLinking(state))
        logic.SetState(State::Linking);
}

void SWCToolMenuHandler::ResetForProject()
{
    // Both hands' keys are written whichever hand this menu belongs to. They must match what
    // HandKey builds from "assistedTracingCh.".
    ConfigManager::SetIntVariable("assistedTracingCh.L", 0);
    ConfigManager::SetIntVariable("assistedTracingCh.R", 0);
    if (SWCToolLogic* logic = GetLogic())
        logic->ClearNodes();
}

/// The counting points' manager asks each hand's menu to tick its box again: the first flag is the right hand's.
void SWCToolMenuHandler::Update(float)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    CountingPointManager* points = project ? project->GetCountingPointManager() : nullptr;
    if (!points)
        return;
    // The binding holds a copy of the flags, so clearing one takes effect only through
    // SetAreMenusDirty below.
    auto [forRight, forLeft] = points->GetAreMenusDirty();
    bool& mine = m_tool->IsRightHand() ? forRight : forLeft;
    if (!mine)
        return;
    if (m_menu)
        SetChecked(*m_menu, "show_counting_points_checkbox", points->GetShowCount());
    // Cleared even when no menu is loaded; nothing is lost, since LoadMenu reads the value itself.
    // The other hand's flag is written back as it was read, so its menu still gets its turn.
    mine = false;
    points->SetAreMenusDirty({forRight, forLeft});
}
