/*
 * Fills the menu from the configuration and from the tool's logic and scene when the layout loads,
 * and sends each menu action back to the place that keeps the value. The series colouring goes to
 * the logic, the frame skip and colour go to the scene, and the two display options go to the
 * configuration, which both hands read. A change of a display option also marks the other hand's
 * menu in the project's manager, and that hand's Update finds the mark, refreshes its box and
 * clears it.
 */
#include "toolchain/tools/oniontracker/oniontrackertoolmenuhandler.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/pointtracemanager/oniontrackingmanager.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "toolchain/tools/oniontracker/oniontrackertoollogic.h"
#include "toolchain/tools/oniontracker/oniontrackertoolscene.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtextengine/textengine.h"

#include <cmath>

using ZR::BasicEvents::GUIAction;

namespace
{
constexpr const char* k_layout = "OnionTrackerToolMenu.xml";
constexpr const char* k_seriesNumbers = "showOnionSeriesNumbers";
constexpr const char* k_trails = "showOnionTrails";
constexpr const char* k_numbersBox = "show_series_numbers_checkbox";

const bool k_registered = ToolchainRegistry::Register<OnionTrackerToolMenuHandler>("OnionTrackerToolMenuHandler");

OnionTrackingManager* GetCurrentSeries(const Core& core)
{
    const VoxelProject* project = core.GetCurrentProject();
    return project ? project->GetOnionTrackingManager() : nullptr;
}
} // namespace

std::unique_ptr<GUIActor> OnionTrackerToolMenuHandler::LoadMenu()
{
    // The widgets below are reached through `m_menu`, which is not tested again, so this relies on
    // LoadLayout having set it whenever it returns a root.
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    if (!root)
        return root;
    const auto* logic = m_tool->GetComponent<OnionTrackerToolLogic>();
    const auto* scene = m_tool->GetComponent<OnionTrackerToolScene>();
    SetChecked(*m_menu, k_numbersBox, ConfigManager::GetBoolVariable(k_seriesNumbers));
    SetChecked(*m_menu, "onion_trails_checkbox", ConfigManager::GetBoolVariable(k_trails));
    SetChecked(*m_menu, "color_series_checkbox", logic && logic->GetColorSeriesMode());
    // Without a scene the slider and the label show 1, the skip that a scene starts with.
    const int frameSkip = scene ? scene->GetFrameSkip() : 1;
    if (auto* slider = m_menu->FindActor<Slider>("frame_skip_slider"))
        slider->SetValue(float(frameSkip));
    ShowFrameSkip(frameSkip);
    FillColorList(*m_menu, "onion_color_radio_button", scene ? scene->GetColorIndex() : 0);
    return root;
}

void OnionTrackerToolMenuHandler::ShowFrameSkip(int frameSkip)
{
    // A closed menu, or a layout without this label, makes the call do nothing.
    if (auto* label = m_menu ? m_menu->FindActor<Label>("frame_skip_value") : nullptr)
        label->SetText(ZR::Format(" %d ", frameSkip), TextEngine::GetInstance().GetFontStyleIndex("Large"), false);
}

void OnionTrackerToolMenuHandler::SetDisplayOption(const char* name, bool value)
{
    // Written before the project is looked up, so the option is kept even when there is no series
    // whose menus could be marked.
    ConfigManager::SetBoolVariable(name, value);
    OnionTrackingManager* series = GetCurrentSeries(GetCore());
    if (!series)
        return;
    MarkOtherHandsMenu(*series, m_tool->IsRightHand());
}

void OnionTrackerToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    const std::string& name = event.action;
    auto* scene = m_tool->GetComponent<OnionTrackerToolScene>();
    if (name == "onion_series_numbers")
        SetDisplayOption(k_seriesNumbers, event.checked);
    else if (name == "onion_trails")
        SetDisplayOption(k_trails, event.checked);
    else if (name == "onion_color_series")
    {
        if (auto* logic = m_tool->GetComponent<OnionTrackerToolLogic>())
            logic->SetColorSeriesMode(event.checked);
    }
    else if (name == "onion_frame_skip" && scene && std::isfinite(event.value0))
    {
        // The finite test has to come first, because converting a NaN or an infinity to int is
        // undefined. The cast drops the fraction, so a slider at 2.9 gives a skip of 2.
        scene->SetFrameSkip(int(event.value0));
        ShowFrameSkip(scene->GetFrameSkip());
    }
    else if (name == "select_onion_color" && scene)
    {
        // An argument that is no index is ignored, and so is 7, the eraser: this list can choose
        // series colours only.
        if (const std::optional color = ParseIndex(event.argument); color && *color < OnionTrackerToolScene::k_eraser)
            scene->SetColorIndex(*color);
    }
}

void OnionTrackerToolMenuHandler::Update(float)
{
    OnionTrackingManager* series = GetCurrentSeries(GetCore());
    if (!series)
        return;
    // Both flags are copied out, and `mine` refers to this hand's copy, so clearing it changes
    // nothing in the manager until the pair is set back at the end. The other hand's flag returns
    // as it was read.
    auto [forRight, forLeft] = series->GetAreMenusDirty();
    bool& mine = m_tool->IsRightHand() ? forRight : forLeft;
    if (!mine)
        return;
    if (m_menu)
        SetChecked(*m_menu, k_numbersBox, ConfigManager::GetBoolVariable(k_seriesNumbers));
    // Cleared even while the menu is closed, since LoadMenu reads the configuration afresh when it
    // builds the menu.
    mine = false;
    series->SetAreMenusDirty({forRight, forLeft});
}
