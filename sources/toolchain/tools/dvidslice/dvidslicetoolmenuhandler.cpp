/*
 * Fills the sliders and value labels from the settings of the hand that holds the tool, and stores
 * slider moves back. Both directions loop over k_settings, which ties an action to its slider,
 * label and setting, so another setting needs a row there and its widgets in the layout.
 */
#include "toolchain/tools/dvidslice/dvidslicetoolmenuhandler.h"

#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "toolchain/tools/dvidslice/dvidslicesettings.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

#include <cmath>

namespace
{
namespace Settings = DVIDSliceSettings;

const bool k_registered = ToolchainRegistry::Register<DVIDSliceToolMenuHandler>("DVIDSliceToolMenuHandler");

/// Each slider with its action, its value label and the setting it shows.
struct Setting
{
    const char* action;
    const char* slider;
    const char* label;
    const char* name;
};
constexpr Setting k_settings[] = {
    {"slice_size", "slice_size_slider", "slice_size_value", Settings::k_size},
    {"slice_dist", "slice_cutplane_dist", "slice_dist_value", Settings::k_distance},
};

std::string ValueText(int value) { return ZR::Format(" %d ", value); }
} // namespace

std::unique_ptr<GUIActor> DVIDSliceToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout("DvidSliceToolMenu.xml");
    const ControllerPtr& controller = m_tool->GetController();
    // The setting names depend on the hand, so without a controller the menu is returned unfilled.
    if (!root || !controller)
        return root;
    for (const Setting& setting : k_settings)
    {
        const int value = Settings::Get(setting.name, controller->isRightHand);
        if (auto* slider = root->FindActor<Slider>(setting.slider))
            slider->SetValue(float(value));
        SetValueLabel(*root, setting.label, ValueText(value));
    }
    return root;
}

void DVIDSliceToolMenuHandler::OnMenuEvent(const ZR::BasicEvents::GUIAction& event)
{
    const ControllerPtr& controller = m_tool->GetController();
    // The finite test must come before the conversion to int, which is undefined for NaN and
    // infinity.
    if (!controller || !m_menu || !std::isfinite(event.value0))
        return;
    for (const Setting& setting : k_settings)
        if (event.action == setting.action)
        {
            // The fraction is cut off, so 12.9 is stored as 12, and the label shows the stored
            // value.
            const int value = int(event.value0);
            ConfigManager::SetIntVariable(Settings::ForHand(setting.name, controller->isRightHand).c_str(), value);
            SetValueLabel(*m_menu, setting.label, ValueText(value));
        }
}
