#pragma once

#include "foundation/voxels/renderschemes/renderschemes.h"

#include <optional>
#include <string>

/// A render's parameters as the sliders see them: the global ones, or under the same names those of one channel.
/// A parameter that channels do not have stands for the global one. Borrows the render.
class ChannelParameters
{
public:
    using Render = RenderSchemes::Render;

    static constexpr int k_allChannels = -1;
    /// The stored brightness of a channel that is switched off.
    static constexpr float k_brightnessOff = -19;

    /// What names none of the four channels means all.
    ChannelParameters(Render& render, int channel);

    /// Copies that hold the channel's value; nothing if the render has no such parameter.
    std::optional<Render::FloatParameter> GetScalar(const std::string& name) const;
    std::optional<Render::Vect2Parameter> GetRange(const std::string& name) const;
    /// These take stored values, the ends of a range in either order.
    void SetScalar(const std::string& name, float value);
    void SetRange(const std::string& name, float first, float second);

    /// A channel is off while its brightness is the least.
    bool IsOn() const;
    /// Remembers brightness and thresholds, and closes them.
    void SwitchOff();
    /// These bring back what is closed: as it was remembered, or else neutral.
    void RestoreBrightness();
    void RestoreThresholds();

private:
    float* FindOwnScalar(const std::string& name) const;
    /// `end` is "Low" or "High".
    float* FindOwnBound(const std::string& name, const char* end) const;

    Render& m_render;
    int m_channel;
};
