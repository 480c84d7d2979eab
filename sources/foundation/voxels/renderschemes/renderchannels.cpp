// What a render's parameters mean for each channel.

#include "foundation/voxels/renderschemes/renderschemes.h"

#include <algorithm>

using Render = RenderSchemes::Render;

namespace
{
constexpr int k_channelCount = 4;

// Stored values, that is logarithms.
constexpr float k_brightnessOff = -19;
// A channel that is switched off gets this value at both ends, which shrinks its range to a single
// point.
constexpr float k_thresholdOff = -4;

// Names are matched exactly, so the two blanks count.
constexpr const char* k_fourthBrightness = "Brightness  Ch. 4";
constexpr const char* k_thresholdsLow = "RGBA Threshold Low";
constexpr const char* k_thresholdsHigh = "RGBA Threshold High";
constexpr const char* k_windowsLow = "RGBA Window Low";
constexpr const char* k_windowsHigh = "RGBA Window High";

bool IsChannel(int channel) { return channel >= 0 && channel < k_channelCount; }

// Yields the value as the shader receives it, not the stored logarithm. `neutral` is what leaves
// the result unchanged if the render lacks the parameter.
template <class T>
T ValueOr(const std::vector<Render::Parameter<T>>& parameters, const char* name, const T& neutral)
{
    const auto found = std::ranges::find(parameters, name, &Render::Parameter<T>::name);
    return found == parameters.end() ? neutral : found->GetValue();
}

/// Narrows a range without letting its ends cross.
void Narrow(glm::vec4& low, glm::vec4& high, const glm::vec4& channelLow, const glm::vec4& channelHigh)
{
    // The high end has to be settled first, as the low end is then held below it. Narrowing
    // 0.6..0.9 by 0.1..0.5 gives a high of 0.5 and a low of min(0.6, 0.5) = 0.5, so ranges that do
    // not overlap end as a single point.
    high = glm::min(high, channelHigh);
    low = glm::min(glm::max(low, channelLow), high);
}

void SetRange(Render& render, const char* global, const char* lows, const char* highs, const glm::vec4& low,
              const glm::vec4& high, int channelCount)
{
    // With several channels the global range is opened to 0..1, since Combine intersects it with
    // each channel's range and would otherwise cut that short.
    if (auto* parameter = render.FindVect2(global))
        parameter->SetValue(channelCount < 2 ? glm::vec2(low[0], high[0]) : glm::vec2(0, 1));
    // Without "COLORRGB" the display ignores the ranges of the channels, so a single channel
    // leaves them as they are. With it they count as well and must be set along with the global
    // range.
    if (channelCount < 2 && !render.IsOptionEnabled("COLORRGB"))
        return;
    if (auto* parameter = render.FindVect4(lows))
        parameter->SetValue(low);
    if (auto* parameter = render.FindVect4(highs))
        parameter->SetValue(high);
}
} // namespace

glm::vec4 Render::Display::GetLowestVisible() const
{
    constexpr float k_faintest = 1.0f / 65535;
    // Solves the display formula for x at a display value of 1/65535. For intensity 1, contrast 2
    // and the window 0.2..0.6, the root is about 0.0039, and x is 0.2 + 0.4 * 0.0039, or about
    // 0.2016. A very dim channel can end up far above 1: an intensity of e^-19 at contrast 1 and
    // window 0..1 gives about 2700.
    const glm::vec4 reaching = windowLow + (windowHigh - windowLow) * glm::pow(k_faintest / intensity, 1.0f / contrast);
    return glm::max(reaching, glm::max(thresholdLow, windowLow));
}

// Spreads the global values over all four channels, then multiplies in the brightness and contrast
// of each channel and intersects the ranges. Some names, such as "Brightness", occur in several
// kinds of parameter; the list that is searched tells them apart.
Render::Display Render::Combine(bool perChannel) const
{
    const glm::vec2 threshold = ValueOr(vect2Parameters, "Threshold", {0, 1});
    const glm::vec2 window = ValueOr(vect2Parameters, "Window", {0, 1});
    Display display{.intensity = glm::vec4(ValueOr(floatParameters, "Brightness", 1.0f)),
                    .contrast = glm::vec4(ValueOr(floatParameters, "Contrast", 1.0f)),
                    .thresholdLow = glm::vec4(threshold.x),
                    .thresholdHigh = glm::vec4(threshold.y),
                    .windowLow = glm::vec4(window.x),
                    .windowHigh = glm::vec4(window.y)};
    if (!perChannel)
        return display;

    const auto each = [&](const char* name, float neutral) {
        return ValueOr(vect4Parameters, name, glm::vec4(neutral));
    };
    display.intensity *= glm::vec4(ValueOr(vect3Parameters, "Brightness", glm::vec3(1)),
                                   ValueOr(floatParameters, k_fourthBrightness, 1.0f));
    display.contrast *= each("Contrast", 1);
    Narrow(display.thresholdLow, display.thresholdHigh, each(k_thresholdsLow, 0), each(k_thresholdsHigh, 1));
    Narrow(display.windowLow, display.windowHigh, each(k_windowsLow, 0), each(k_windowsHigh, 1));
    return display;
}

Render::Display Render::GetDisplay() const
{
    const bool perChannel = IsOptionEnabled("COLORRGB");
    Display display = Combine(perChannel);
    // Without "COLORRGB" only the first channel is shown, so the intensity of the others becomes
    // 0.
    if (!perChannel)
        display.intensity *= glm::vec4(1, 0, 0, 0);
    return display;
}

glm::vec2 Render::GetNativeThreshold(int channel, bool perChannel) const
{
    if (!IsChannel(channel))
        return {0, 1};
    // Starts from Combine and not from GetDisplay, whose zeroed intensities would be divided by in
    // GetLowestVisible.
    Display display = Combine(perChannel);
    // With `perChannel` Combine has already multiplied this in; here it is added so that the
    // channel's contrast counts either way.
    if (!perChannel)
        display.contrast *= ValueOr(vect4Parameters, "Contrast", glm::vec4(1));
    return {display.GetLowestVisible()[channel], display.thresholdHigh[channel]};
}

std::pair<glm::vec4, glm::vec4> Render::GetNativeThresholds(int channelCount) const
{
    glm::vec4 low(0), high(0);
    for (int channel = 0; channel < k_channelCount; ++channel)
    {
        // A count of 1 does not stop the loop: all four entries then repeat the global range of
        // channel 0. For a count of 2, entries 2 and 3 stay 0.
        if (channelCount != 1 && channel >= channelCount)
            break;
        const glm::vec2 range = channelCount == 1 ? GetNativeThreshold(0, false) : GetNativeThreshold(channel, true);
        low[channel] = range.x;
        high[channel] = range.y;
    }
    return {glm::clamp(low, 0.0f, 1.0f), glm::clamp(high, 0.0f, 1.0f)};
}

void Render::SetWindows(const glm::vec4& low, const glm::vec4& high, int channelCount)
{
    SetRange(*this, "Window", k_windowsLow, k_windowsHigh, low, high, channelCount);
}

void Render::SetThresholds(const glm::vec4& low, const glm::vec4& high, int channelCount)
{
    SetRange(*this, "Threshold", k_thresholdsLow, k_thresholdsHigh, low, high, channelCount);
}

/// The stored brightness that belongs to a channel; null if there is none.
float* Render::FindBrightness(int channel)
{
    if (!IsChannel(channel))
        return nullptr;
    // Channel 3 has a float of its own, and channel 0 uses the global float while "COLORRGB" is
    // off. Channels 1 and 2 use the vec3 in either case.
    if (channel == 3 || (channel == 0 && !IsOptionEnabled("COLORRGB")))
    {
        FloatParameter* parameter = FindFloat(channel == 3 ? k_fourthBrightness : "Brightness");
        return parameter ? &parameter->value : nullptr;
    }
    Vect3Parameter* parameter = FindVect3("Brightness");
    return parameter ? &parameter->value[channel] : nullptr;
}

void Render::SetSliderValue(int channel, float value)
{
    if (IsChannel(channel))
        sliderValues[channel] = value;
}

// Must run while the channel is still on. After SwitchChannel or ToggleThresholdByChannel has
// turned it off, this would save the "off" values, and switching it on again would restore those.
// A value whose parameter is missing keeps what was saved before.
float Render::SaveSliderValue(int channel)
{
    if (!IsChannel(channel))
        return 0;
    if (const float* brightness = FindBrightness(channel))
        sliderValues[channel] = *brightness;
    if (const auto* high = FindVect4(k_thresholdsHigh))
        highThresholdSliderValues[channel] = high->value[channel];
    if (const auto* low = FindVect4(k_thresholdsLow))
        lowThresholdSliderValues[channel] = low->value[channel];
    return sliderValues[channel];
}

void Render::SwitchChannel(int channel, bool on)
{
    // FindBrightness returns null for a channel out of range, which also guards the index into
    // `sliderValues`.
    if (float* brightness = FindBrightness(channel))
        *brightness = on ? sliderValues[channel] : k_brightnessOff;
}

void Render::ToggleThresholdByChannel(int channel, bool on)
{
    if (!IsChannel(channel))
        return;
    if (auto* high = FindVect4(k_thresholdsHigh))
        high->value[channel] = on ? highThresholdSliderValues[channel] : k_thresholdOff;
    if (auto* low = FindVect4(k_thresholdsLow))
        low->value[channel] = on ? lowThresholdSliderValues[channel] : k_thresholdOff;
}
