/*
 * Builds the list of opacity sliders from the mesh manager's values and writes slider moves back
 * to it. `LoadMenu` loads the layout and `RebuildTagList` fills it with clones of one row
 * template, each slider carrying its tag as the argument that returns with its events. Moves take
 * effect on the meshes at once, but the other hand's menu and the key frame follow only on
 * release. The two hands' handlers share nothing but the manager's refresh flags, which `Update`
 * polls.
 */
#include "toolchain/tools/meshselector/meshselectortoolmenuhandler.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "keyframes/currentkeyframe.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiradiobutton.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrstrings.h"

using ZR::BasicEvents::GUIAction;

namespace
{
constexpr const char* k_layout = "MeshSelectorToolMenu.xml";
constexpr const char* k_rowLayout = "MeshSelectorItemTemplate.xml";
constexpr const char* k_rowRoot = "item_root";
constexpr const char* k_list = "mesh_tags_scrollwindow";
// Read when the menu loads and written by `ChoosePrecedence`.
constexpr const char* k_useHighest = "useHighestMeshTagOpacity";
// Row offsets, snap interval and list length all come from this one value, so that they agree.
constexpr float k_rowHeight = 165;
constexpr float k_dragThreshold = 0.3f;
constexpr const char* k_percent = "%.0f%%";
// Sliders and labels run from 0 to 100, the manager's opacities from 0 to 1: 0.35 is shown as 35%.
constexpr float k_percentPerOpacity = 100;

const bool k_registered = ToolchainRegistry::Register<MeshSelectorToolMenuHandler>("MeshSelectorToolMenuHandler");

std::string FormatPercent(float percent) { return ZR::Format(k_percent, percent); }
} // namespace

MeshSelectorToolMenuHandler::MeshSelectorToolMenuHandler(Tool* tool)
    : ToolMenuHandler(tool), m_focus(tool->GetCore()->GetVirtualDisplay(), {DisplayView::Main, DisplayView::Toolbar})
{
    // The template is loaded once and cloned for each row. If the row is not the document's root
    // it is detached, and the rest of the document is dropped. If loading fails the template stays
    // null and `RebuildTagList` does nothing.
    if (std::unique_ptr<GUIActor> document = GUILoader::GetInstance().LoadDOC(k_rowLayout))
        m_rowTemplate = document->GetName() == k_rowRoot ? std::move(document)
                                                         : document->DetachChild(document->FindActor(k_rowRoot));
}

MeshSelectorToolMenuHandler::~MeshSelectorToolMenuHandler() = default;

std::unique_ptr<GUIActor> MeshSelectorToolMenuHandler::LoadMenu()
{
    // The focus may still refer to a row of the menu about to be replaced, so it ends first.
    m_focus.End();
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    if (!root)
        return root;
    // The chosen index is 0 for the lowest and 1 for the highest, in the order of the labels;
    // `ChoosePrecedence` reads it the same way.
    if (auto* precedence = m_menu->FindActor<RadioButton>("mesh_opacity_radio_button"))
        precedence->FillCheckBoxList({1, 2}, ConfigManager::GetBoolVariable(k_useHighest) ? 1 : 0,
                                     {"Use Lowest Tag Opacity", "Use Highest Tag Opacity"},
                                     GUILoader::GetInstance().GetColorVariable("AccentSolid"));
    if (GetCore().GetCurrentProject())
        RebuildTagList();
    return root;
}

void MeshSelectorToolMenuHandler::OnPutAway() { m_focus.End(); }

// The list

void MeshSelectorToolMenuHandler::RebuildTagList()
{
    GUIActor* list = m_menu ? m_menu->FindActor(k_list) : nullptr;
    if (!list || !m_rowTemplate)
        return;
    // The focus is given up before the rows it may hold are removed.
    m_focus.End();
    // Emptied before the project is checked, so that without a project no old tags remain.
    EmptyList(list);
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project || !project->GetMeshManager())
        return;

    const MeshManager& manager = *project->GetMeshManager();
    std::map<std::string, float> opacities = manager.GetTagOpacities();
    // Added to a copy of the map, so the manager never sees this entry as a tag. It gets row 0 by
    // its name, wherever the map sorts it.
    opacities[k_allSurfaces] = manager.GetSurfaceGlobalOpacity();
    int row = 0;
    for (const auto& [name, opacity] : opacities)
        AddRow(*list, name, opacity, name == k_allSurfaces ? 0 : ++row, int(opacities.size()));
    // Runs once all rows are in the list, so that their widgets are included.
    SubscribeItems(*list, *GetCore().GetEventManager(), m_tool->IsRightHand());
    if (auto* scroll = dynamic_cast<ScrollWindow*>(list))
    {
        scroll->SetDragThreshold(k_dragThreshold);
        scroll->SetSnapInterval(k_rowHeight);
        // Three entries give a length of 3 * 165 = 495.
        scroll->SetInternalLength(float(opacities.size()) * k_rowHeight);
    }
    if (project->GetMeshSetPtr())
        project->GetMeshSetPtr()->RecomputeOpacities();
}

/// Row 0 is all surfaces'; the tags' rows are numbered from 1 among all of them.
void MeshSelectorToolMenuHandler::AddRow(GUIActor& list, const std::string& name, float opacity, int row, int rowCount)
{
    std::unique_ptr<GUIActor> item = m_rowTemplate->CloneTree();
    item->SetName(k_rowRoot);
    SetLabel(*item, "tag_number", row == 0 ? "" : ZR::Format("(%d/%d)", row, rowCount));
    SetLabel(*item, "tag_name", name);
    const float percent = opacity * k_percentPerOpacity;
    if (GUIActor* value = item->FindActor("opacity_value"))
    {
        // The text is set before the actor is renamed, since it is found by its old name. The new
        // name holds the tag, which lets `MoveSlider` find this one label from the menu's root.
        SetLabel(*item, "opacity_value", FormatPercent(percent));
        value->SetName("opacity_value_" + name);
    }
    SetSlider(*item, "mesh_tag_opacity_slider", 0, k_percentPerOpacity, percent);
    if (GUIActor* slider = item->FindActor("mesh_tag_opacity_slider"))
        slider->SetArgument(name);
    if (row != 0)
        item->SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, float(row) * k_rowHeight);
    list.AddChild(std::move(item));
}

// Events

void MeshSelectorToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    // A click marks the end of a slider's move; any other event of it means that it is still held.
    if (event.action == "mesh_tag_opacity" && project && project->GetMeshManager())
        MoveSlider(*project, event.argument, event.value0, !event.isClick);
    else if (event.action == "opacity_precedence")
        ChoosePrecedence(event.argument);
    else if (event.action == "wrist_selection_action")
        RebuildTagList();
}

void MeshSelectorToolMenuHandler::MoveSlider(VoxelProject& project, const std::string& tag, float percent, bool held)
{
    // Called on each move, so the row's focus begins again and again until the release ends it.
    Focus(tag, held);
    if (m_menu)
        SetLabel(*m_menu, "opacity_value_" + tag, FormatPercent(percent));
    MeshManager& manager = *project.GetMeshManager();
    const float opacity = percent / k_percentPerOpacity;
    if (tag == k_allSurfaces)
        manager.SetSurfaceGlobalOpacity(opacity);
    else
        manager.SetTagOpacity(tag, opacity, !held);
    // Done on every move, so the meshes follow the slider while it is held.
    if (project.GetMeshSetPtr())
        project.GetMeshSetPtr()->RecomputeOpacities();
    // Marking the other menu and updating the key frame wait for the release, so a drag does them
    // once and not at each step.
    if (held)
        return;
    MarkOtherHand();
    UpdateWorldStateKeyFrame(GetCore());
}

void MeshSelectorToolMenuHandler::ChoosePrecedence(const std::string& argument)
{
    // An argument that is no index changes nothing.
    const std::optional choice = ParseIndex(argument);
    if (!choice)
        return;
    // The setting is stored before the opacities are computed again, as they depend on it.
    ConfigManager::SetBoolVariable(k_useHighest, *choice > 0);
    ConfigManager::SaveConfig();
    VoxelProject* project = GetCore().GetCurrentProject();
    if (project && project->GetMeshSetPtr())
        project->GetMeshSetPtr()->RecomputeOpacities();
    MarkOtherHand();
}

void MeshSelectorToolMenuHandler::Focus(const std::string& tag, bool held)
{
    GUIActor* list = m_menu ? m_menu->FindActor(k_list) : nullptr;
    if (!list)
        return;
    if (auto* scroll = dynamic_cast<ScrollWindow*>(list))
        scroll->SetLocked(held);
    if (!held)
        return m_focus.End();
    list->ForEachChild([&](GUIActor* row) {
        // Rows are told apart by the text of their name label, which `AddRow` set to the tag.
        const auto* name = row->FindActor<Label>("tag_name");
        if (name && name->text == tag)
            m_focus.Begin(*row);
    });
}

// Both hands' menus

/// The first flag is for the right hand's menu, the second for the left's.
void MeshSelectorToolMenuHandler::MarkOtherHand()
{
    if (VoxelProject* project = GetCore().GetCurrentProject(); project && project->GetMeshManager())
    {
        const bool right = m_tool->IsRightHand();
        // A change in the right hand's menu gives {false, true}, which only the left hand's
        // handler takes up.
        project->GetMeshManager()->SetMenuRefreshFlags({!right, right});
    }
}

void MeshSelectorToolMenuHandler::FollowOtherHand()
{
    // Only called with a current project that has a mesh manager; `Update` checks both.
    MeshManager& manager = *GetCore().GetCurrentProject()->GetMeshManager();
    std::array<bool, 2> flags = manager.GetMenuRefreshFlags();
    bool& mine = flags[m_tool->IsRightHand() ? 0 : 1];
    if (!mine)
        return;
    // `mine` refers into the local copy, so the flags must be written back, or the list would be
    // rebuilt each frame. The other hand's flag is kept as read.
    mine = false;
    manager.SetMenuRefreshFlags(flags);
    RebuildTagList();
}

void MeshSelectorToolMenuHandler::Update(float)
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    if (project && project->GetMeshManager())
    {
        m_builtWithoutProject = false;
        FollowOtherHand();
    }
    else if (!std::exchange(m_builtWithoutProject, true))
        RebuildTagList();
}
