#pragma once

#include "projects/voxelproject/voxelproject.h"

#include <glm/glm.hpp>

#include <span>
#include <string_view>

/// The named colour of each of a volume's four channels, and whether the channel is shown.
/// Channels and colours come from files and peers too: those out of range are ignored.
class ChannelColors
{
public:
    using Color = VoxelProject::Colors;

    static constexpr int k_maxChannels = 4;

    /// Empty for a value that is no colour.
    static std::string_view GetName(Color color);
    /// Black for a name that is none.
    static Color FindByName(std::string_view name);
    /// The colours that colour-blind users can tell apart, for the first channels; none for a single one.
    static std::span<const Color> GetColorBlindSet(int channelCount);

    /// The default colours, with the channels that exist switched on.
    explicit ChannelColors(int channelCount = 0);

    Color Get(int channel) const;
    void Set(int channel, int color);
    /// As they are stored and shared.
    glm::ivec4 GetIds() const { return m_ids; }
    void SetIds(std::span<const int> ids);

    bool IsShown(int channel) const;
    void Toggle(int channel);
    void ToggleAllOf(Color color);

    glm::vec3 GetRgb(int channel) const;
    /// Column i is the colour of channel i.
    glm::mat4 GetMatrix() const;
    /// The same with zeros for the channels that are switched off.
    glm::mat4 GetShownMatrix() const;

private:
    glm::ivec4 m_ids;
    glm::bvec4 m_isShown;
};

/// Gives all four channels the colour-blind or the usual colours. A volume of one channel keeps its colour.
void ApplyColorScheme(VoxelProject& project, bool colorBlind);
