/*
 * Turns clicks in the transformation tool's menu into calls on the TransformationTool component of
 * the same tool, and keeps the checkboxes in line with its mode and the project lock. OnMenuEvent
 * acts on this hand at once, but reaches the other hand only through flags in the static
 * s_requests, which that hand's Update takes and lowers. m_checkedBoxId names the mode box that
 * counts as checked and is kept while no menu is open, so a change of mode needs no widgets.
 */
#include "toolchain/tools/transformation/transformationtoolmenuhandler.h"

#include "core.h"
#include "toolchain/tool.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/transformation/transformationtool.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrlog.h"

#include <charconv>
#include <optional>

using PointMode = TransformationTool::PointMode;

namespace
{
const bool k_registered = ToolchainRegistry::Register<TransformationToolMenuHandler>("TransformationToolMenuHandler");

// BoxOf appends the number of a PointMode, so VolumePointSet gives "point_checkbox_2". The ids in
// k_modeWidgets and in the layout have to agree with the order of that enum.
constexpr const char* k_boxPrefix = "point_checkbox_";
constexpr const char* k_lockBox = "project_checkbox";

/// The widgets that offer a point-set mode, which a menu without its projects leaves out.
struct ModeWidgets
{
    PointMode mode;
    const char* box;
    const char* label;
};

// The order is that of hasProject in LoadMenu: the first row needs the loaded project, the second
// the attached one.
constexpr ModeWidgets k_modeWidgets[] = {
    {PointMode::MeshPointSet, "point_checkbox_1", "mesh_point_set_label"},
    {PointMode::VolumePointSet, "point_checkbox_2", "volume_point_set_label"},
};

// Accepts only text that is a number from end to end: "2" gives 2, while "", "2x", " 2" and a
// number too large for an int give nullopt.
std::optional<int> ParseInteger(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string BoxOf(PointMode mode) { return k_boxPrefix + std::to_string(int(mode)); }
} // namespace

std::array<TransformationToolMenuHandler::Requests, 2> TransformationToolMenuHandler::s_requests;

// Null if the tool has no such component. Callers test for that, except EnablePointSet, which
// OnMenuEvent calls only after its own test.
TransformationTool* TransformationToolMenuHandler::GetLogic() const
{
    return m_tool->GetComponent<TransformationTool>();
}

TransformationToolMenuHandler::Requests& TransformationToolMenuHandler::OwnRequests() const
{
    return s_requests[HandOf(m_tool->IsRightHand())];
}

TransformationToolMenuHandler::Requests& TransformationToolMenuHandler::OtherRequests() const
{
    return s_requests[HandOf(!m_tool->IsRightHand())];
}

// Drops the pending mode changes of both hands. lockRefresh stays raised, because the lock does
// not depend on the point mode and the other menu still has to show it.
void TransformationToolMenuHandler::ClearResetRequests()
{
    for (Requests& requests : s_requests)
        requests.modeReset = requests.checkboxReset = false;
}

void TransformationToolMenuHandler::ResetForProject()
{
    m_checkedBoxId = BoxOf(PointMode::Manipulation);
    ClearResetRequests();
    if (TransformationTool* logic = GetLogic())
        logic->ResetForProject();
}

std::unique_ptr<GUIActor> TransformationToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout("TransformationToolMenu.xml");
    const TransformationTool* logic = GetLogic();
    if (!root || !logic)
        return root;

    m_checkedBoxId = BoxOf(logic->GetPointMode());
    CheckBox(m_checkedBoxId);
    // Indexed in step with k_modeWidgets. With a loaded project and none attached, the mesh box
    // stays and the volume box goes together with its label.
    const bool hasProject[] = {GetCore().GetProject() != nullptr, GetCore().HasAttachedProject()};
    for (size_t i = 0; i < std::size(k_modeWidgets); ++i)
    {
        if (hasProject[i])
            continue;
        root->DetachActor(k_modeWidgets[i].box);
        root->DetachActor(k_modeWidgets[i].label);
    }
    ShowProjectLock();
    return root;
}

void TransformationToolMenuHandler::OnMenuEvent(const ZR::BasicEvents::GUIAction& event)
{
    TransformationTool* logic = GetLogic();
    if (!logic)
        return;
    if (event.action == "enable_point_set")
        EnablePointSet(event.argument);
    else if (event.action == "clear_point_set")
        TransformationTool::GetPointPairs().Clear();
    else if (event.action == "confirm_point_set")
    {
        // When the fit fails the boxes and pending requests stay as they are, so the user can go
        // on from the same mode.
        if (logic->ApplyPointSet())
            ShowManipulation();
    }
    else if (event.action == "reset_transformation")
    {
        logic->ResetTransformation();
        ShowManipulation();
    }
    else if (event.action == "wrist_selection_action")
    {
        // The grab ends before the argument is looked at, so even one that is no number releases
        // the data.
        logic->EndGrab();
        // One volume of two is selected now, which leaves neither in surfaces-only mode.
        if (const std::optional<int> selection = ParseInteger(event.argument); selection && *selection < 2)
            logic->ShowSurfacesOnlyItem(false);
    }
    else if (event.action == "projectLock")
    {
        TransformationTool::SetProjectLock(event.checked);
        // The lock itself is shared and already set; the flag only makes the other hand's menu
        // read it again.
        OtherRequests().lockRefresh = true;
    }
    else if (event.action == "save_surface_alignment")
        logic->SaveSurfaceAlignment();
}

void TransformationToolMenuHandler::EnablePointSet(const std::string& value)
{
    TransformationTool& logic = *GetLogic();
    const std::optional<int> number = ParseInteger(value);
    if (!number)
    {
        Print(LogWarning, "Unexpected point set %s", value.c_str());
        return;
    }
    // Any integer but 1 and 2, such as 0 or 7, means manipulation.
    const PointMode mode = *number == 1   ? PointMode::MeshPointSet
                           : *number == 2 ? PointMode::VolumePointSet
                                          : PointMode::Manipulation;
    if (mode == logic.GetPointMode())
    {
        // A click on the box that is on leaves it on.
        CheckBox(m_checkedBoxId);
        return;
    }

    logic.SetPointMode(mode);
    // The pairs are shared by both hands and their points belong to different data in each mode,
    // so none may survive a change of mode.
    TransformationTool::GetPointPairs().Clear();
    CheckBox(BoxOf(mode));
    if (mode == PointMode::Manipulation)
        return;
    // One hand places points at a time.
    OtherRequests().modeReset = true;
    // modeReset goes to the other hand whatever it holds, but its box is reset only if it holds
    // this same tool. If the right hand picks a point set, entry 1 is raised and the left
    // handler's next Update returns its tool to manipulation.
    const ToolPtr& other = m_tool->GetToolchain()->GetHeldTool(!m_tool->IsRightHand());
    if (other && other->GetName() == m_tool->GetName())
        OtherRequests().checkboxReset = true;
}

/// Checks the box of a mode and unchecks the one that was.
void TransformationToolMenuHandler::CheckBox(const std::string& id)
{
    // With no menu there is nothing to check, but the id still has to be remembered for the next
    // call.
    if (!m_menu)
    {
        m_checkedBoxId = id;
        return;
    }
    // Unchecking comes first because both ids may be the same, as when the active box is clicked:
    // it then ends up checked, where the reverse order would leave it off. A box that LoadMenu
    // detached is simply not found.
    if (GUIActor* previous = m_menu->FindActor(m_checkedBoxId))
        previous->SetChecked(false);
    m_checkedBoxId = id;
    if (GUIActor* box = m_menu->FindActor(id))
        box->SetChecked(true);
}

// Changes only the menu's side; the callers have already dealt with the tool. Pending mode
// requests of both hands are dropped as well.
void TransformationToolMenuHandler::ShowManipulation()
{
    CheckBox(BoxOf(PointMode::Manipulation));
    ClearResetRequests();
}

void TransformationToolMenuHandler::ShowProjectLock() const
{
    if (GUIActor* box = m_menu ? m_menu->FindActor(k_lockBox) : nullptr)
        box->SetChecked(TransformationTool::GetProjectLock());
}

void TransformationToolMenuHandler::Update(float)
{
    TransformationTool* logic = GetLogic();
    // Returning before the flags are read keeps them raised, so a request made without a loaded
    // project waits for a later update.
    if (!logic || !GetCore().GetProject())
        return;
    Requests& requests = OwnRequests();
    // The exchange reads and lowers the flag in one step, so each request is carried out once.
    if (std::exchange(requests.modeReset, false))
        logic->SetPointMode(PointMode::Manipulation);
    if (std::exchange(requests.checkboxReset, false))
        CheckBox(BoxOf(PointMode::Manipulation));
    if (std::exchange(requests.lockRefresh, false))
        ShowProjectLock();
}
