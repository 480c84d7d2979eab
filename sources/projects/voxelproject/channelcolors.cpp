/*
 * Keeps a colour id and a visibility flag for each channel, and turns them into names, RGB values
 * and matrices. Ids are positions in one constant table, and Set is the gate that keeps others
 * out, which lets the lookups index the table directly. ApplyColorScheme uses the same defaults
 * and the colour-blind set to recolour a project.
 */
#include "projects/voxelproject/channelcolors.h"

#include <algorithm>
#include <array>

namespace
{
using enum VoxelProject::Colors;

struct NamedColor
{
    std::string_view name;
    glm::vec3 rgb;
};

// The order must match the values of the Colors enum: GetName and GetRgb index by colour, and
// FindByName turns a position back into one.
constexpr std::array<NamedColor, 10> k_colors = {{{"red", {1, 0, 0}},
                                                  {"orange", {1, 0.4f, 0}},
                                                  {"yellow", {1, 0.933f, 0}},
                                                  {"green", {0, 1, 0}},
                                                  {"light blue", {0, 0.6f, 1}},
                                                  {"blue", {0, 0, 1}},
                                                  {"violet", {0.67f, 0.286f, 0.67f}},
                                                  {"white", {1, 1, 1}},
                                                  {"grey", {0.31f, 0.31f, 0.31f}},
                                                  {"black", {0, 0, 0}}}};

bool IsColor(int color) { return color >= 0 && color < int(k_colors.size()); }

bool IsChannel(int channel) { return channel >= 0 && channel < ChannelColors::k_maxChannels; }
} // namespace

std::string_view ChannelColors::GetName(Color color) { return IsColor(color) ? k_colors[color].name : ""; }

ChannelColors::Color ChannelColors::FindByName(std::string_view name)
{
    // The match is exact, including case and the space in "light blue".
    const auto found = std::ranges::find(k_colors, name, &NamedColor::name);
    return found == k_colors.end() ? Black : Color(found - k_colors.begin());
}

std::span<const ChannelColors::Color> ChannelColors::GetColorBlindSet(int channelCount)
{
    static constexpr Color k_set[k_maxChannels] = {Violet, Yellow, LightBlue, Blue};
    // Three channels get violet, yellow and light blue; six are cut to four, and one or fewer give
    // an empty span.
    return std::span(k_set).first(channelCount > 1 ? std::min(channelCount, k_maxChannels) : 0);
}

// A single channel starts white, several start red, green, blue and violet. Comparing (0, 1, 2, 3)
// with the count sets the flags: a count of 2 shows channels 0 and 1.
ChannelColors::ChannelColors(int channelCount)
    : m_ids(channelCount < 2 ? White : Red, Green, Blue, Violet),
      m_isShown(glm::lessThan(glm::ivec4(0, 1, 2, 3), glm::ivec4(channelCount)))
{
}

ChannelColors::Color ChannelColors::Get(int channel) const
{
    return IsChannel(channel) ? Color(m_ids[channel]) : Black;
}

void ChannelColors::Set(int channel, int color)
{
    if (IsChannel(channel) && IsColor(color))
        m_ids[channel] = color;
}

void ChannelColors::SetIds(std::span<const int> ids)
{
    // A short list leaves the remaining channels as they were, and entries past the fourth are
    // dropped by Set.
    for (int channel = 0; channel < std::ssize(ids); ++channel)
        Set(channel, ids[channel]);
}

bool ChannelColors::IsShown(int channel) const { return IsChannel(channel) && m_isShown[channel]; }

void ChannelColors::Toggle(int channel)
{
    if (IsChannel(channel))
        m_isShown[channel] = !m_isShown[channel];
}

void ChannelColors::ToggleAllOf(Color color)
{
    for (int channel = 0; channel < k_maxChannels; ++channel)
    {
        // Each match flips its own flag, so of two channels in the same colour, one shown and one
        // hidden, the states swap.
        if (Get(channel) == color)
            Toggle(channel);
    }
}

glm::vec3 ChannelColors::GetRgb(int channel) const { return k_colors[Get(channel)].rgb; }

glm::mat4 ChannelColors::GetMatrix() const
{
    return {glm::vec4(GetRgb(0), 1), glm::vec4(GetRgb(1), 1), glm::vec4(GetRgb(2), 1), glm::vec4(GetRgb(3), 1)};
}

glm::mat4 ChannelColors::GetShownMatrix() const
{
    glm::mat4 matrix = GetMatrix();
    // The flag multiplies the whole column, so a hidden channel loses its fourth component of 1 as
    // well as its colour.
    for (int channel = 0; channel < k_maxChannels; ++channel)
        matrix[channel] *= float(m_isShown[channel]);
    return matrix;
}

void ApplyColorScheme(VoxelProject& project, bool colorBlind)
{
    if (project.GetChannelCount() < 2)
        return;

    constexpr int k_count = ChannelColors::k_maxChannels;
    // The set is requested for all four channels, not for the project's count: with a count of 2
    // the span would hold two colours and index 2 would run past it.
    for (int channel = 0; channel < k_count; ++channel)
        project.SetColorIdForChannel(channel, colorBlind ? ChannelColors::GetColorBlindSet(k_count)[channel]
                                                         : ChannelColors(k_count).Get(channel));
}
