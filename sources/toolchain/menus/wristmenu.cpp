/*
 * Shows one check box per channel on the wrist and applies clicks on them to the current project's
 * render. `Update` compares the wanted number of channels with the one last built and calls
 * `Rebuild` when they differ, so opening, closing or attaching a project needs no other signal.
 * Clicks arrive as events, change the render and are then reported to other listeners on the same
 * event bit. A second kind of event chooses which of the open volumes are current.
 */
#include "toolchain/menus/wristmenu.h"

#include "foundation/voxels/renderschemes/renderschemes.h"
#include "menustates/menuhost.h"
#include "menustates/menustatemachine.h"
#include "menustates/volumeactions/channelparameters.h"
#include "projects/voxelproject/voxelproject.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"

using ZR::BasicEvents::GUIAction;

namespace
{
constexpr uint8_t k_wristEvents = 32;
constexpr int k_maxChannels = 4;

/// As an event's value: this only reports a change, so do not answer it.
constexpr float k_reportOnly = -999;
constexpr float k_hiddenBrightness = -19;
constexpr float k_restoredBrightness = 3;

// The values arrive as numbers in an event's argument, and `SelectProject` uses the first and last
// as its range, so their order matters.
enum Selection
{
    LoadedProject,
    AttachedProject,
    BothProjects
};

// Null if there is no project, no render schemes or no current render; callers must check.
RenderSchemes::Render* GetCurrentRender(const MenuHost& host)
{
    const VoxelProject* project = host.GetCurrentProject();
    return project && project->GetRenderSchemes() ? project->GetRenderSchemes()->GetCurrentRender() : nullptr;
}
} // namespace

WristMenu::WristMenu(MenuStateMachine& machine) : m_machine(machine), m_host(machine.GetHost())
{
    m_host.GetEventManager()->Subscribe(this, k_wristEvents);
}

// The view holds a plain pointer into `m_menu`, which is freed after this body.
WristMenu::~WristMenu() { m_machine.GetViews().SetActor(DisplayView::Wrist, nullptr); }

int WristMenu::GetWantedChannelCount() const
{
    const VoxelProject* project = m_host.GetCurrentProject();
    const int count = project && project->IsOpen() && !m_host.HasAttachedProject() ? project->GetChannelCount() : 0;
    // A single channel needs no menu and more than four do not fit: 1 gives 0, 3 gives 3 and 6
    // gives 4.
    return count > 1 ? std::min(count, k_maxChannels) : 0;
}

void WristMenu::Rebuild()
{
    // Stored even if the layout then fails to load, so `Update` does not try to load it again in
    // every frame.
    m_channelCount = GetWantedChannelCount();
    m_menu = m_channelCount ? GUILoader::GetInstance().LoadDOC("WristMenu.xml") : nullptr;
    m_machine.GetViews().SetActor(DisplayView::Wrist, m_menu.get());
    m_machine.GetDisplay()->SetViewVisible(DisplayView::Wrist, m_menu != nullptr);
    if (!m_menu)
        return;

    // The width is a share of the full layout: two channels give 0.5, three give 0.75. Without the
    // cast, integer division would give 0 for both.
    m_machine.GetDisplay()->ChangeWristMenuWidthHeight(float(m_channelCount) / k_maxChannels);
    // The layout has widgets for four channels, counted from 0. With three channels, only those
    // numbered 3 are removed.
    for (int channel = m_channelCount; channel < k_maxChannels; ++channel)
    {
        m_menu->DetachActor("Checkbox" + std::to_string(channel));
        m_menu->DetachActor("Label" + std::to_string(channel));
    }
    m_menu->Subscribe(m_host.GetEventManager(), k_wristEvents);
}

void WristMenu::Update()
{
    if (m_channelCount != GetWantedChannelCount())
        Rebuild();
    for (int channel = 0; channel < m_channelCount; ++channel)
    {
        // The current project cannot be null here: a count above 0 equals the wanted count, which
        // is 0 without an open project.
        if (GUIActor* box = FindCheckbox(channel))
            box->SetColor({m_host.GetCurrentProject()->GetColorForChannel(channel), 1});
    }
}

GUIActor* WristMenu::FindCheckbox(int channel) const
{
    return m_menu ? m_menu->FindActor("Checkbox" + std::to_string(channel)) : nullptr;
}

void WristMenu::SyncChannelCheckbox(int channel, bool off)
{
    GUIActor* box = FindCheckbox(channel);
    if (!box)
        return;
    if (RenderSchemes::Render* render = GetCurrentRender(m_host); render && off)
        render->SetSliderValue(channel, k_restoredBrightness);
    box->SetChecked(!off);
}

void WristMenu::EventReceiver_OnEvent(const GUIAction& event)
{
    // A channel's index or a `Selection`, depending on the action.
    const int argument = std::atoi(event.argument.c_str());
    if (event.action == "ToggleChn")
    {
        ToggleChannel(argument, event);
    }
    else if (event.action == "ToggleSelection")
    {
        SelectProject(argument);
        // Posted even when `SelectProject` has returned without changing anything.
        m_host.GetEventManager()->Post(GUIAction{"wrist_selection_action", event.argument}, k_wristEvents);
    }
}

void WristMenu::ToggleChannel(int channel, const GUIAction& event)
{
    GUIActor* box = FindCheckbox(channel);
    RenderSchemes::Render* render = GetCurrentRender(m_host);
    if (!box || !render)
        return;
    box->SetChecked(event.checked);
    // Such an event ends here with only the box updated. Going on would apply the change again and
    // post another report.
    if (event.value0 == k_reportOnly)
        return;

    // Saved before the toggles below can alter the channel's slider.
    if (!event.checked)
        render->SaveSliderValue(channel);
    if (event.checked)
        ChannelParameters(*render, channel).RestoreThresholds();
    else
        render->ToggleThresholdByChannel(channel, false);
    // Last, since it also tells the session.
    render->ToggleIntensityByChannel(channel, event.checked, m_machine.GetCore());
    m_host.UpdateWorldStateKeyFrame();

    // The action differs from the two handled above, so this report does not start another toggle
    // when it comes back on the same bit. Its brightness is read after the toggles.
    const GUIAction report{.action = "checkbox_channel_select",
                           .argument = event.argument,
                           .checked = event.checked,
                           .value0 = event.checked ? render->GetSliderValues()[channel] : k_hiddenBrightness,
                           .value1 = k_reportOnly,
                           .isClick = false};
    m_host.GetEventManager()->Post(report, k_wristEvents);
}

void WristMenu::SelectProject(int selection)
{
    // The choice only has meaning with an attached project; an out-of-range number is dropped
    // before any volume is touched.
    if (!m_host.HasAttachedProject() || selection < LoadedProject || selection > BothProjects)
        return;

    for (VoxelProject* volume : m_host.GetOpenVolumes())
    {
        // For `AttachedProject` the right side is true, so attached volumes match; for
        // `LoadedProject` it is false, so the others do.
        const bool isSelected = selection == BothProjects || volume->GetIsAttached() == (selection == AttachedProject);
        volume->DilateMasks(false);
        volume->SetIsCurrent(isSelected);
        if (isSelected)
        {
            volume->CreateHistogram();
            volume->CalculateColoc();
            volume->FadeBoundingBox();
        }
        else
        {
            volume->SetMoveMeshOnly(false);
            volume->StopFadingBoundingBox();
        }
    }
    if (selection == BothProjects)
        m_host.ResetProjectSelection();
}
