// The Video tab of the settings: how the capture films. What changes the film's format is locked while a capture runs.

#include "configsettings/configmanager.h"
#include "core.h"
#include "keyframes/keyframemanager.h"
#include "menustates/config/capturesettings.h"
#include "menustates/config/settingstab.h"
#include "zrframework/zrstrings.h"

#include <array>
#include <cstdlib>
#include <optional>

namespace
{
constexpr const char* k_mode = "videoCaptureMode";
constexpr const char* k_resolution = "videoCaptureResolution";
constexpr const char* k_frameRate = "captureFrameRate";

/// The buttons that choose a resolution of pictures, named after their setting and their value, which is also their
/// argument.
constexpr struct
{
    const char* setting;
    // The arrays have a fixed length, so a 0 fills the place of a missing choice; `BindFormat`
    // makes no button for it.
    std::array<int, 3> values;
} k_pictureResolutions[] = {{"captureResolution", {720, 1080, 2160}}, {"stereoResolution", {2048, 4096, 0}}};

/// A decimal integer after any blanks, with an optional sign; what follows it is ignored.
std::optional<int> ReadInteger(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    // `strtol` leaves `end` at the start when it finds no digits. So "1080p" gives 1080, while ""
    // and "p1080" give nothing, which a plain 0 could not tell apart.
    return end != start ? std::optional(int(value)) : std::nullopt;
}

std::string GetMode() { return ConfigManager::GetStringVariable(k_mode); }

/// A change of mode chooses its first resolution.
void StepMode(int step)
{
    const std::string mode = CaptureSettings::StepMode(GetMode(), step);
    ConfigManager::SetStringVariable(k_mode, mode);
    // The stored resolution belongs to the list of the old mode, so it is replaced together with
    // the mode. The list of a mode must not be empty, as `front` is taken unchecked.
    ConfigManager::SetIntVariable(k_resolution, CaptureSettings::GetResolutions(mode).front().height);
}

void StepResolution(int step)
{
    // The mode is read again here because it decides which resolutions can be stepped through.
    ConfigManager::SetIntVariable(
        k_resolution, CaptureSettings::StepResolution(GetMode(), ConfigManager::GetIntVariable(k_resolution), step));
}

void StepFrameRate(int step)
{
    ConfigManager::SetIntVariable(k_frameRate,
                                  CaptureSettings::StepFrameRate(ConfigManager::GetIntVariable(k_frameRate), step));
}

void BindFormat(SettingsTab& tab, const std::function<bool()>& isCapturing)
{
    // Wraps a step so that it asks about the capture at the moment of the press, not when the tab
    // is built. During a capture the buttons stay bound but do nothing.
    const auto unlessCapturing = [isCapturing](void (*step)(int)) {
        return [isCapturing, step](int direction) {
            if (!isCapturing())
                step(direction);
        };
    };
    tab.BindStepper("vidcapture_decrease_state", "vidcapture_increase_state", unlessCapturing(StepMode));
    tab.BindStepper("vidcapture_decrease_resolution", "vidcapture_increase_resolution",
                    unlessCapturing(StepResolution));
    tab.BindStepper("vidcapture_decrease_framerate", "vidcapture_increase_framerate", unlessCapturing(StepFrameRate));

    tab.BindLabel("label_current_capture_mode", GetMode);
    tab.BindLabel("label_current_resolution", [] {
        return CaptureSettings::GetResolutionLabel(GetMode(), ConfigManager::GetIntVariable(k_resolution));
    });
    tab.BindLabel("label_current_framerate", [] {
        const int rate = ConfigManager::GetIntVariable(k_frameRate);
        // A stored rate that is not among those offered is shown as an empty label rather than as
        // a choice.
        return CaptureSettings::IsFrameRate(rate) ? std::to_string(rate) : std::string();
    });

    for (const auto& [setting, values] : k_pictureResolutions)
    {
        // The setting's name serves three ends: it is the action shared by its buttons, the key
        // that is written, and the start of the buttons' names. One handler therefore does for the
        // whole row, and the argument tells which button was pressed.
        tab.BindArgumentAction(setting, [setting, isCapturing](const std::string& argument) {
            if (const std::optional value = ReadInteger(argument); value && !isCapturing())
                ConfigManager::SetIntVariable(setting, *value);
        });
        for (const int value : values)
            if (value > 0)
                tab.BindChecked((std::string(setting) + "_" + std::to_string(value)).c_str(),
                                [setting, value] { return ConfigManager::GetIntVariable(setting) == value; });
    }
}
} // namespace

void BindVideoTab(SettingsTab& tab, Core& core)
{
    // Asks the key frame manager at each call, so a capture that starts or ends while the tab is
    // open locks or frees the controls.
    const std::function<bool()> isCapturing = [&core] { return core.GetKeyFrameManager()->GetIsCapturing(); };
    BindFormat(tab, isCapturing);

    // Here the lock goes to the slider itself, which then returns to the stored rate even in the
    // middle of a drag.
    tab.BindSlider(
        "BitRateSlider", "capture_bitRate_value", [](float value) { return ZR::Format("%.1f Mbps", value); },
        SettingsTab::Number("captureBitRateMbps"), isCapturing);
    tab.BindSlider("CameraSmoothingSlider", "camera_smoothing_value", SettingsTab::AsDecimal,
                   SettingsTab::Number("cameraSmoothing"));

    SettingsTab::Value<bool> dataQuality = SettingsTab::Flag("useHighDataQuality");
    // A check box takes no lock, so its setter is wrapped. The capture copies the old setter
    // before the assignment replaces it; calling `dataQuality.set` inside would call itself
    // without end. A refused click is undone on screen by the next refresh, which reads the
    // unchanged setting.
    dataQuality.set = [isCapturing, set = dataQuality.set](bool on) {
        if (!isCapturing())
            set(on);
    };
    tab.BindCheckBox("check_dataQuality", dataQuality);
    // This box and the scale bar stay free during a capture.
    tab.BindCheckBox("check_msaa", SettingsTab::Flag("useMSAA"));
    tab.BindCheckBox("scaleBar", SettingsTab::Flag("renderScaleBar"));
}
