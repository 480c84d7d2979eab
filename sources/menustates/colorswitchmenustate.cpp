/*
 * Lets the user recolour the channels of the current volume by dragging plugs along a column of
 * colours. Load collects the widgets of every possible cable, and each update passes through
 * ShowCables, which first settles the plug of a channel and then draws its cable to it. The
 * project holds the colours, and a plug that is not held is put back beside its channel's colour
 * in each update, so changes made elsewhere show up too. A drop and the colour-blind switch both
 * write to the project and then update the key frame of the world state.
 */
#include "menustates/colorswitchmenustate.h"

#include "configsettings/configmanager.h"
#include "menustates/menustatemachine.h"
#include "menustates/widgetlookup.h"
#include "projects/projecthost.h"
#include "projects/voxelproject/channelcolors.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguibuttons.h"
#include "zrframework/zrmaterials/zrmaterial.h"

#include <algorithm>
#include <cmath>

namespace
{
// One row for each colour, numbered by the enumeration's values. Black has to stay the last of
// them, or the rows no longer match the colours.
constexpr int k_colorCount = VoxelProject::Black + 1;
/// How far a plug may stray from between the two columns, in GUI units.
constexpr float k_corridorMargin = 0.1f;
constexpr const char* k_colorBlindSetting = "useColorBlindMode";
} // namespace

void ColorSwitchMenuState::Load()
{
    VoxelProject* project = GetCurrentProject();
    if (!project || !LoadLayout("ColorSwitchMenu.xml"))
        return;

    m_colorsBlock = &RequireWidget(*m_widgets, "ColorsBlock");
    m_channelBlock = &RequireWidget(*m_widgets, "ChannelBlock");
    for (int channel = 0; channel < ChannelColors::k_maxChannels; ++channel)
    {
        // Channels count from 0 but the widgets from 1, so channel 0 has "wire1" and "EndPoint1".
        const std::string number = std::to_string(channel + 1);
        m_cables.push_back({&RequireWidget(*m_widgets, "wire" + number),
                            &RequireWidget(*m_widgets, "Channel#" + number),
                            &RequireWidget(*m_widgets, "Channel#" + number + "Background"),
                            &RequireWidget<Draggable>(*m_widgets, "EndPoint" + number)});
    }

    // The plugs are placed by the columns' rectangles.
    m_widgets->Layout(m_machine->GetDisplay()->GetSurface(DisplayView::Main), 0);
    ShowCables(*project);
}

void ColorSwitchMenuState::Update(float, ZR::Camera*)
{
    if (VoxelProject* project = GetCurrentProject(); project && m_widgets)
        ShowCables(*project);
}

void ColorSwitchMenuState::ShowCables(VoxelProject& project)
{
    for (int channel = 0; channel < int(m_cables.size()); ++channel)
    {
        const Cable& cable = m_cables[channel];
        // Widgets exist for the highest possible number of channels; those beyond the volume's own
        // count are hidden and skipped.
        const bool exists = channel < project.GetChannelCount();
        for (GUIActor* part : {cable.wire, cable.label, cable.background, static_cast<GUIActor*>(cable.plug)})
            part->SetVisible(exists);
        if (!exists)
            continue;

        // The plug has to be settled first, because the cable is drawn to its position.
        FollowPlug(project, channel);
        DrawCable(project, channel);
    }
    RequireWidget(*m_widgets, "colorblind_checkbox").SetChecked(ConfigManager::GetBoolVariable(k_colorBlindSetting));
}

void ColorSwitchMenuState::FollowPlug(VoxelProject& project, int channel)
{
    Cable& cable = m_cables[channel];
    Draggable& plug = *cable.plug;
    // Leaving the corridor cancels the drag. With wasHeld cleared this does not count as a drop,
    // so the channel keeps its colour and the plug returns to that colour's row.
    if (!IsInCorridor(plug))
    {
        plug.StopDragging();
        cable.wasHeld = false;
    }

    // Stores this frame's state and yields that of the last, so the drop below is handled once, in
    // the first frame after the release.
    const bool wasHeld = std::exchange(cable.wasHeld, plug.IsDragging());
    if (plug.IsDragging())
        return;

    if (wasHeld)
    {
        // The inverse of GetRowHeight. With a pitch of 0.2 and row 0 at 0.95, a plug dropped at
        // 0.5 gives 2.25 and lands in row 2. Clamping sends drops above or below the column to its
        // first or last row.
        const int row = int(std::round((GetRowHeight(0) - plug.GetPosition().y) / GetRowPitch()));
        project.SetColorIdForChannel(channel, VoxelProject::Colors(std::clamp(row, 0, k_colorCount - 1)));
        // A colour picked by hand ends the colour-blind mode, without touching the other channels'
        // colours.
        ConfigManager::SetBoolVariable(k_colorBlindSetting, false);
        project.GetServices()->host->UpdateWorldStateKeyFrame();
    }
    plug.SetPosition(
        {m_colorsBlock->GetRect().left - plug.GetHalfSize().x, GetRowHeight(project.GetColorIdForChannel(channel))});
}

void ColorSwitchMenuState::DrawCable(const VoxelProject& project, int channel)
{
    const Cable& cable = m_cables[channel];
    const GUIRect box = cable.wire->GetRect();
    // Maps a point to fractions of the wire's box, with y turned to run downwards: (0, 0) is the
    // top left corner and (1, 1) the bottom right.
    const auto fromTopLeft = [&](glm::vec2 point) {
        return glm::vec2(point.x - box.left, box.top - point.y) / (2.0f * box.GetHalfSize());
    };

    const glm::vec2 start = fromTopLeft(cable.label->GetCentre());
    const glm::vec2 end = fromTopLeft(cable.plug->GetPosition());
    if (const auto& material = cable.wire->GetRenderProxy().GetMaterial())
        material->Set("u_splineParam", glm::vec3(start.y, end.y, end.x));
    cable.wire->SetColor(glm::vec4(project.GetColorForChannel(channel), 1));
}

bool ColorSwitchMenuState::IsInCorridor(const Draggable& plug) const
{
    const GUIRect colors = m_colorsBlock->GetRect();
    // Heights grow upwards, so the margin is added at the top and subtracted at the bottom to
    // widen the corridor.
    const GUIRect corridor{m_channelBlock->GetRect().right + k_corridorMargin, colors.top + k_corridorMargin,
                           colors.left + k_corridorMargin, colors.bottom - k_corridorMargin};
    return corridor.Contains(plug.GetPosition());
}

float ColorSwitchMenuState::GetRowPitch() const { return 2 * m_colorsBlock->GetHalfSize().y / k_colorCount; }

float ColorSwitchMenuState::GetRowHeight(int row) const
{
    // Plugs sit a quarter of a pitch below the upper edge of their row. With the top at 1 and a
    // pitch of 0.2, row 2 lies at 0.55.
    return m_colorsBlock->GetRect().top - (row + 0.25f) * GetRowPitch();
}

void ColorSwitchMenuState::ToggleColorBlindMode(VoxelProject& project)
{
    const bool colorBlind = !ConfigManager::GetBoolVariable(k_colorBlindSetting);
    ConfigManager::SetBoolVariable(k_colorBlindSetting, colorBlind);
    // A single channel is made white before the scheme is applied.
    if (colorBlind && project.GetChannelCount() < 2)
        project.SetColorIdForChannel(0, VoxelProject::White);
    ApplyColorScheme(project, colorBlind);
    project.GetServices()->host->UpdateWorldStateKeyFrame();
}

void ColorSwitchMenuState::EventReceiver_OnEvent(const GUIAction& event)
{
    if (event.action == "colorSwitch_exit")
        m_machine->PopState();
    else if (VoxelProject* project = GetCurrentProject(); project && event.action == "color_blind")
        ToggleColorBlindMode(*project);
}

void ColorSwitchMenuState::OnMenuButton() { m_machine->PopState(); }
