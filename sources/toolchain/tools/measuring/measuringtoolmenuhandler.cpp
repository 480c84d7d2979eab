/*
 * Carries out the measuring menu's actions on the current project's measurement manager and
 * mirrors the results in the checkboxes and on the tool's screen. The two measuring options live
 * in the configuration, while the angle mode lives in the manager, so each box is filled from its
 * own source. When one hand changes an option, it raises a refresh flag in the manager, which the
 * other hand's `Update` picks up and clears.
 */
#include "toolchain/tools/measuring/measuringtoolmenuhandler.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/measuringtoolmanager/measuringtoolmanager.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "toolchain/tools/measuring/measuringtoolscene.h"
#include "zrframework/zrgui/zrguiactor.h"

using ZR::BasicEvents::GUIAction;

namespace
{
constexpr const char* k_layout = "MeasuringToolMenu.xml";
constexpr const char* k_lineSegments = "measureLineSegments";
constexpr const char* k_withinCutPlanes = "measureWithinCutplanes";

const bool k_registered = ToolchainRegistry::Register<MeasuringToolMenuHandler>("MeasuringToolMenuHandler");

MeasuringToolManager* GetCurrentMeasurements(const Core& core)
{
    const VoxelProject* project = core.GetCurrentProject();
    return project ? project->GetMeasuringToolManager() : nullptr;
}
} // namespace

MeasuringToolScene* MeasuringToolMenuHandler::GetScene() const { return m_tool->GetComponent<MeasuringToolScene>(); }

std::unique_ptr<GUIActor> MeasuringToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    if (!root)
        return root;
    // The checkboxes are set through `m_menu`, not through `root`, so `m_menu` must already refer
    // to the loaded layout at this point.
    ShowOptions();
    RefreshAngleCheckbox();
    return root;
}

void MeasuringToolMenuHandler::ShowOptions()
{
    SetChecked(*m_menu, "measure_line_segments_checkbox", ConfigManager::GetBoolVariable(k_lineSegments));
    SetChecked(*m_menu, "measure_within_cutplanes_checkbox", ConfigManager::GetBoolVariable(k_withinCutPlanes));
}

void MeasuringToolMenuHandler::RefreshAngleCheckbox()
{
    MeasuringToolManager* measurements = GetCurrentMeasurements(GetCore());
    // The tool's logic also calls this when the mode is switched from the radial menu, which may
    // happen with no menu loaded.
    if (!m_menu || !measurements)
        return;
    // A refresh is not passive: it shows hidden measurements again and, below, zeroes the screen's
    // values.
    measurements->SetVisible(true);
    const bool angleMode = measurements->IsAngleMode();
    SetChecked(*m_menu, "angle_tool_checkbox", angleMode);
    if (MeasuringToolScene* scene = GetScene())
    {
        scene->SetAngleMode(angleMode);
        scene->SetAngle(0);
        scene->SetLocalDistance(0);
        scene->SetTotalDistance(0);
    }
}

void MeasuringToolMenuHandler::ClearScreenDistances()
{
    if (MeasuringToolScene* scene = GetScene())
    {
        scene->SetLocalDistance(0);
        scene->SetTotalDistance(0);
    }
}

/// Kept at once; the other hand's menu ticks its box at its next update.
void MeasuringToolMenuHandler::SetOption(const char* name, bool value, MeasuringToolManager& measurements)
{
    ConfigManager::SetBoolVariable(name, value);
    const bool right = m_tool->IsRightHand();
    // The flags are ordered right, left, and the hand making the change asks only the other one:
    // the right hand stores {false, true}, the left {true, false}.
    measurements.SetMenuRefreshFlags({!right, right});
}

void MeasuringToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    MeasuringToolManager* measurements = GetCurrentMeasurements(GetCore());
    if (!measurements)
        return;
    const std::string& name = event.action;
    if (name == "measuring_undo")
    {
        measurements->RemoveLastLengthMeasurement();
        ClearScreenDistances();
    }
    else if (name == "measuring_clear")
    {
        measurements->ClearLengthMeasurements();
        ClearScreenDistances();
    }
    else if (name == "angle_undo")
        measurements->RemoveLastAngleMeasurement();
    else if (name == "angle_clear")
        measurements->ClearAngleMeasurements();
    else if (name == "angle_tool")
    {
        // The mode is flipped from the manager's state, unlike the two options below, which take
        // the checkbox value from the event.
        measurements->SetAngleMode(!measurements->IsAngleMode());
        if (MeasuringToolScene* scene = GetScene())
            scene->SetAngleMode(measurements->IsAngleMode());
    }
    else if (name == "wrist_selection_action")
        RefreshAngleCheckbox();
    else if (name == "measure_within_cutplanes")
        SetOption(k_withinCutPlanes, event.checked, *measurements);
    else if (name == "measure_line_segments")
        SetOption(k_lineSegments, event.checked, *measurements);
}

/// The first flag asks the right hand's menu to refresh, the second the left's.
void MeasuringToolMenuHandler::Update(float)
{
    MeasuringToolManager* measurements = GetCurrentMeasurements(GetCore());
    if (!measurements)
        return;
    auto [forRight, forLeft] = measurements->GetMenuRefreshFlags();
    const bool right = m_tool->IsRightHand();
    if ((forRight && right) || (forLeft && !right))
    {
        if (m_menu)
            ShowOptions();
        // Cleared even if no menu is loaded, because `LoadMenu` reads the options afresh anyway. A
        // flag meant for the other hand is written back unchanged.
        forRight = forLeft = false;
    }
    measurements->SetMenuRefreshFlags({forRight, forLeft});
}
