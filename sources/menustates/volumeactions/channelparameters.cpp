/*
 * Finds the float in a render that belongs to a parameter name and a channel, and reads or writes
 * it there. FindOwnScalar does the lookup, and the getters and setters turn to the global
 * parameter when it yields null. Switching builds on that: SwitchOff saves before it closes, and
 * the Restore methods ask the render for what was saved, then set neutral values if the channel is
 * still closed.
 */
#include "menustates/volumeactions/channelparameters.h"

#include <algorithm>

namespace
{
constexpr int k_fourthChannel = 3;
constexpr const char* k_brightness = "Brightness";
constexpr const char* k_threshold = "Threshold";
} // namespace

// Leaves m_channel at -1 or within 0 to 3, so past the check for all channels it is a valid index
// into a Vect4.
ChannelParameters::ChannelParameters(Render& render, int channel)
    : m_render(render), m_channel(channel >= 0 && channel <= k_fourthChannel ? channel : k_allChannels)
{
}

float* ChannelParameters::FindOwnScalar(const std::string& name) const
{
    if (m_channel == k_allChannels)
        return nullptr;
    if (auto* four = m_render.FindVect4(name))
        return &four->value[m_channel];
    // A Vect3 has no fourth component, so that channel's value is a float of its own, named for
    // example "Brightness  Ch. 4" with two spaces.
    if (m_channel == k_fourthChannel)
    {
        auto* fourth = m_render.FindFloat(name + "  Ch. 4");
        return fourth ? &fourth->value : nullptr;
    }
    auto* three = m_render.FindVect3(name);
    return three ? &three->value[m_channel] : nullptr;
}

float* ChannelParameters::FindOwnBound(const std::string& name, const char* end) const
{
    // For "Threshold" and "Low" this looks up "RGBA Threshold Low".
    return FindOwnScalar("RGBA " + name + " " + end);
}

std::optional<ChannelParameters::Render::FloatParameter> ChannelParameters::GetScalar(const std::string& name) const
{
    const auto* global = m_render.FindFloat(name);
    if (!global)
        return std::nullopt;

    // The limits come from the global parameter even for a channel; only the value is replaced.
    Render::FloatParameter parameter = *global;
    if (const float* own = FindOwnScalar(name))
        parameter.value = *own;
    return parameter;
}

std::optional<ChannelParameters::Render::Vect2Parameter> ChannelParameters::GetRange(const std::string& name) const
{
    const auto* global = m_render.FindVect2(name);
    if (!global)
        return std::nullopt;

    Render::Vect2Parameter parameter = *global;
    // Both ends must be found, or the global range stays whole.
    if (const float* low = FindOwnBound(name, "Low"), *high = FindOwnBound(name, "High"); low && high)
        parameter.value = {*low, *high};
    return parameter;
}

void ChannelParameters::SetScalar(const std::string& name, float value)
{
    // Without a value of its own, a channel writes the global one and so changes it for the others
    // too. The value is not held to the limits.
    if (float* own = FindOwnScalar(name))
        *own = value;
    else if (auto* global = m_render.FindFloat(name))
        global->value = value;
}

void ChannelParameters::SetRange(const std::string& name, float first, float second)
{
    // Ends of 0.8 and 0.2 are stored as 0.2 and 0.8.
    const glm::vec2 range(std::min(first, second), std::max(first, second));
    if (float* low = FindOwnBound(name, "Low"), *high = FindOwnBound(name, "High"); low && high)
    {
        *low = range.x;
        *high = range.y;
    }
    else if (auto* global = m_render.FindVect2(name))
    {
        global->value = range;
    }
}

bool ChannelParameters::IsOn() const
{
    const auto brightness = GetScalar(k_brightness);
    return !brightness || brightness->value > brightness->min;
}

void ChannelParameters::SwitchOff()
{
    // A second call would save the closed values over the remembered ones.
    if (!IsOn())
        return;
    m_render.SaveSliderValue(m_channel);
    m_render.SwitchChannel(m_channel, false);
    m_render.ToggleThresholdByChannel(m_channel, false);
}

void ChannelParameters::RestoreBrightness()
{
    if (m_channel == k_allChannels || IsOn())
        return;
    m_render.SwitchChannel(m_channel, true);
    // Still off means that the render had no usable brightness to bring back.
    if (!IsOn())
        SetScalar(k_brightness, 0);
}

void ChannelParameters::RestoreThresholds()
{
    // Closed means that no width is left, as with 0.5 and 0.5. A render without the range is never
    // closed, so the range can be dereferenced wherever this holds.
    const auto isClosed = [this] {
        const auto range = GetRange(k_threshold);
        return range && range->value.x >= range->value.y;
    };
    if (m_channel == k_allChannels || !isClosed())
        return;

    m_render.ToggleThresholdByChannel(m_channel, true);
    // Nothing is remembered of a channel that was off when the project opened.
    if (isClosed())
        SetRange(k_threshold, GetRange(k_threshold)->min.x, GetRange(k_threshold)->max.y);
}
