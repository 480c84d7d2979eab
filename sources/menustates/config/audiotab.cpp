// The Audio tab of the settings: the microphone and the speakers, a test tone, spatial audio and the input level.

#include "audio/audiodeviceselector.h"
#include "audio/scene/audioscene.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "menustates/config/settingstab.h"
#include "menustates/widgetlookup.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"

#include <algorithm>
#include <array>
#include <memory>
#include <regex>

namespace
{
/// Device lists follow the devices this often.
constexpr float k_refreshSeconds = 0.2f;
constexpr float k_rowSpacing = 80, k_listStep = 90;
/// The tone that the test plays: the falling one.
constexpr int k_testTone = 1;

// The middle bar reacts most strongly. An amplitude of 500 gives 0.15 + 0.05 = 0.2 for the outer
// bars and 0.45 + 0.05 = 0.5 for the middle one, which is full from about 1056 on.
constexpr std::array<float, 5> k_meterWeights{0.0003f, 0.0006f, 0.0009f, 0.0006f, 0.0003f};
constexpr float k_meterFloor = 0.05f;
constexpr const char* k_meterBars[] = {"input1", "input2", "input3", "input4", "input5"};

/// One of the two device lists.
struct DeviceList
{
    const char* container;
    const char* itemLayout;
    const char* action;
    const char* setting;
    /// Finds the part of a name to show: what stands in parentheses.
    const char* shownPart;
    // Pointers to members of the selector, so that DeviceRows can serve inputs and outputs with
    // the same code. The selector is supplied at the call.
    std::vector<std::string> (AudioDeviceSelector::*names)();
    std::string (AudioDeviceSelector::*current)();
    bool (AudioDeviceSelector::*select)(std::string);
};

// The closing parenthesis is optional for inputs, so a name that was cut short, such as
// "Microphone (USB Aud", still shows as "USB Aud". The pattern for outputs demands it, and such a
// name would be shown whole.
const DeviceList k_inputs{"audio_input_list_container",
                          "AudioInputListItem.xml",
                          "select_audio_input",
                          "defaultAudioInput",
                          R"(\(.*\)?)",
                          &AudioDeviceSelector::GetAvailableInputDeviceNames,
                          &AudioDeviceSelector::GetCurrentInputDeviceName,
                          &AudioDeviceSelector::SetInputDevice};
const DeviceList k_outputs{"audio_output_list_container",
                           "AudioOutputListItem.xml",
                           "select_audio_output",
                           "defaultAudioOutput",
                           R"(\(.*\))",
                           &AudioDeviceSelector::GetAvailableOutputDeviceNames,
                           &AudioDeviceSelector::GetCurrentOutputDeviceName,
                           &AudioDeviceSelector::SetOutputDevice};

/// "USB Audio" for "Microphone (USB Audio)". Names that hold no parentheses, as most do on Linux, are shown whole.
std::string GetShownName(const std::string& device, const char* shownPart)
{
    std::smatch match;
    if (!std::regex_search(device, match, std::regex(shownPart)))
        return device;
    // Both patterns begin with the opening parenthesis, so a match has at least one character to
    // drop.
    std::string shown = match.str().substr(1);
    // The input pattern can match without a closing parenthesis, so the last character is checked
    // before it is removed.
    if (!shown.empty() && shown.back() == ')')
        shown.pop_back();
    return shown;
}

/// Rebuilds the rows of one list when its devices or its current device have changed, or when asked to.
class DeviceRows
{
public:
    // The item layout is loaded once here and cloned for each row. The list, the page's container
    // and the selector are held by reference and have to outlive this object.
    DeviceRows(const DeviceList& list, GUIActor& page, AudioDeviceSelector& selector)
        : m_list(list),
          m_container(RequireWidget(page, list.container)),
          m_itemTemplate(LoadPrototype(list.itemLayout, "item_root")),
          m_selector(selector)
    {
    }

    /// True if the rows were built again.
    bool Follow()
    {
        const std::vector<std::string> names = (m_selector.*m_list.names)();
        const std::string current = (m_selector.*m_list.current)();
        // The exchange stands first so that the flag is cleared whatever the other comparisons
        // say. It starts out true, which makes the first call build the rows.
        if (!std::exchange(m_isDirty, false) && names == m_names && current == m_current)
            return false;
        m_names = names;
        m_current = current;
        Build();
        return true;
    }

    void Select(const std::string& device)
    {
        // A device that the selector refuses changes neither the stored setting nor the rows.
        if (!(m_selector.*m_list.select)(device))
            return;
        // The rows are only marked here and rebuilt by the next Follow, so the row that was
        // clicked is not deleted by its own action.
        m_isDirty = true;
        ConfigManager::SetStringVariable(m_list.setting, device);
    }

private:
    void Build()
    {
        m_container.DeleteChildren();
        for (size_t index = 0; index < m_names.size(); ++index)
        {
            const std::string& device = m_names[index];
            std::unique_ptr<GUIActor> row = m_itemTemplate->CloneTree();
            row->SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, float(index) * k_rowSpacing);
            // The full device name travels with the row and comes back to Select as the action's
            // argument. The shortened label is for display only and could not identify the device.
            row->SetArgument(device);
            row->SetName("item_root_" + device);
            SetLabelText(*row, "item_name", GetShownName(device, m_list.shownPart));
            // Compares full names, so two devices with the same name are both highlighted.
            if (device == m_current)
                PaintWidget(*row, "Accent");
            m_container.AddChild(std::move(row));
        }
        // The scroll length depends on the number of rows and has to be set again after each
        // rebuild. A container of another type is left as it is.
        if (auto* scroll = dynamic_cast<ScrollWindow*>(&m_container))
        {
            scroll->SetInternalLength(float(m_names.size()) * k_listStep);
            scroll->SetSnapInterval(k_listStep);
        }
    }

    const DeviceList& m_list;
    GUIActor& m_container;
    std::unique_ptr<GUIActor> m_itemTemplate;
    AudioDeviceSelector& m_selector;
    std::vector<std::string> m_names;
    std::string m_current;
    bool m_isDirty = true;
};

void BindDeviceLists(SettingsTab& tab, GUIActor& page, AudioDeviceSelector& selector)
{
    // Shared between the select action and the periodic refresh, so the rows live as long as
    // either binding does.
    auto inputs = std::make_shared<DeviceRows>(k_inputs, page, selector);
    auto outputs = std::make_shared<DeviceRows>(k_outputs, page, selector);
    tab.BindArgumentAction(k_inputs.action, [inputs](const std::string& device) { inputs->Select(device); });
    tab.BindArgumentAction(k_outputs.action, [outputs](const std::string& device) { outputs->Select(device); });
    tab.BindPeriodic(k_refreshSeconds, [&tab, inputs, outputs] {
        // Kept in a variable so that both lists are followed every time. Calling both within the
        // condition would skip the second whenever the first was rebuilt. New rows need
        // subscribing before their actions arrive, and one call covers both lists.
        const bool inputsBuilt = inputs->Follow();
        if (outputs->Follow() || inputsBuilt)
            tab.SubscribeAddedWidgets();
    });
}

void BindLevelMeter(SettingsTab& tab, GUIActor& page, AudioScene& scene)
{
    tab.BindPeriodic(k_refreshSeconds, [&page, &scene] {
        // Silence counts as an amplitude of 1, which leaves the bars just above their floor of 5
        // percent.
        const float loudness = float(std::max(1, scene.GetCaptureAmplitude()));
        for (size_t bar = 0; bar < k_meterWeights.size(); ++bar)
        {
            // Capped at 1, so a loud input fills a bar to 100 percent and no further.
            const float level = std::min(loudness * k_meterWeights[bar] + k_meterFloor, 1.0f);
            RequireWidget(page, k_meterBars[bar])
                .SetParameter(GUIAnchorKind::Height, GUIAnchorUnit::Relative, level * 100);
        }
    });
}
} // namespace

void BindAudioTab(SettingsTab& tab, Core& core)
{
    // The bindings keep references to the scene and its device selector, so both have to outlive
    // the tab.
    AudioScene& scene = *core.GetAudioScene();
    BindDeviceLists(tab, tab.GetPage(), *scene.GetDeviceSelector());
    BindLevelMeter(tab, tab.GetPage(), scene);
    tab.BindAction("button_audioOutputTest", [&scene] { scene.QueueTone(k_testTone); });
    tab.BindCheckBox("check_useSpatialAudio", SettingsTab::Flag("useSpatialAudio"));
}
