#pragma once

#include "menustates/volumeactions/channelparameters.h"

#include <memory>
#include <string>
#include <vector>

class GUIActor;
class VoxelProject;

/// The parameters that the project's sliders act on: those of its current render and its selected channel.
ChannelParameters GetSelectedParameters(VoxelProject& project);

/// A slider row for each parameter in use and, for a volume of several channels, the tabs that choose whose they are.
class RenderSliders
{
public:
    /// The rows become descendants of `box`, which must outlive this.
    explicit RenderSliders(GUIActor& box);
    ~RenderSliders();

    void Rebuild(VoxelProject& project);
    /// Brings the numbers up to date, and the handles that nobody holds.
    void ShowValues(VoxelProject& project);

    /// Null if the parameter has none.
    GUIActor* FindRow(const std::string& parameter) const;

private:
    struct Row
    {
        std::string parameter;
        GUIActor* actor;
        bool isRange;
    };

    float AddGlobalRows(ChannelParameters::Render& render, bool hasChannels);
    void AddChannelBlock(ChannelParameters::Render& render, float top);
    void AddRow(GUIActor& parent, const std::string& parameter, bool isRange, float& top);
    void ShowChannelButton(VoxelProject& project, GUIActor& button, int state);

    GUIActor& m_root;
    std::unique_ptr<GUIActor> m_sliderTemplate, m_doubleSliderTemplate, m_channelControlsTemplate;
    std::vector<Row> m_rows;
};
