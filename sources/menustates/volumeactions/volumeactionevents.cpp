// What the controls of the volume action menu do.

#include "core.h"
#include "foundation/roimanager/roimanager.h"
#include "handheld/tablet.h"
#include "menustates/channelmenu.h"
#include "menustates/menustatemachine.h"
#include "menustates/volumeactions/densevoxelactionmenustate.h"
#include "menustates/volumeactions/moviecontrols.h"
#include "menustates/volumeactions/renderoptions.h"
#include "menustates/volumeactions/rendersliders.h"
#include "menustates/widgetlookup.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"
#include "projects/projecthost.h"
#include "projects/voxelproject/channelcolors.h"
#include "projects/voxelproject/projectentries.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrcamera/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>

using Action = MenuState::GUIAction;

namespace
{
/// Marks an event by which this menu and the wrist menu only tell each other of a check box.
constexpr float k_echo = -999;

// Text that doesn't begin with a number gives 0, which IsChannel accepts.
int ToInteger(const Action& event) { return std::atoi(event.argument.c_str()); }

// Channels count from 0 here, unlike the states of the channel tabs, which are offset by
// `Channel1`.
bool IsChannel(int channel) { return channel >= 0 && channel < ChannelColors::k_maxChannels; }

/// A slider sets this for each move, and clears it for the final value.
bool IsChanging(const Action& event) { return event.isClick; }

void PostToWrist(ZR::EventManager& events, const Action& event)
{
    events.Post(event, VirtualDisplay::GetMask(DisplayView::Wrist));
}

// The reference is to the render that is current now, so fetch it again after anything that may
// activate another.
RenderSchemes::Render& GetRender(VoxelProject& project) { return *project.GetRenderSchemes()->GetCurrentRender(); }

/// Also into the movie's key frame at the current time.
bool IsNarrationPlaying(const Core& core) { return core.GetNarrationPlayer()->GetState() == NarrationPlayer::Playing; }

/// A narration that plays owns the render settings that the session sees.
void ShareUniforms(VoxelProject& project)
{
    // Only the session's copy is held back during a narration; the key frame below is updated in
    // either case.
    if (!IsNarrationPlaying(*project.GetCore()))
        ProjectEntries(project).SetUniforms(GetRender(project).SerializeToText());
    project.GetServices()->host->UpdateWorldStateKeyFrame();
}

void ShowChannelOnWrist(MenuStateMachine& machine, VoxelProject& project)
{
    // Subtracting `Channel1` turns the tab's state into a channel index. A state that stands for
    // no single channel falls outside the range, and the wrist menu hears nothing.
    if (const int channel = project.GetChannelControlState() - VoxelProject::Channel1; IsChannel(channel))
        machine.GetWristMenu()->SyncChannelCheckbox(channel, !GetSelectedParameters(project).IsOn());
}

void Remeasure(VoxelProject& project)
{
    project.CreateHistogram();
    project.CalculateColoc();
}

// Clears the opened and the attached project alike, each with its uniforms, variant, colour matrix
// and palette. A lone line break stands for no project, and -1 for no variant, matrix or palette
// number.
void ShareEmptyScene(MultiplayerClient& client)
{
    const std::string noProject = "\n";
    std::string noPalette;
    client.UpdateOpenedProject(noProject);
    client.UpdateAttachedProject(noProject);
    client.UpdateShaderUniforms("");
    client.UpdateAttachedShaderUniforms("");
    client.UpdateShaderVariant(-1);
    client.UpdateAttachedShaderVariant(-1);
    client.UpdateColorMatrix(glm::ivec4(-1));
    client.UpdateAttachedColorMatrix(glm::ivec4(-1));
    client.UpdateColorPalette(-1);
    client.UpdateNewColorPalette(noPalette);
    client.UpdateAttachedColorPalette(-1);
    client.UpdateNewAttachedColorPalette(noPalette);
}
} // namespace

// The project is looked up at each event and not at registration, so a handler gets the one open
// at that moment. Without one the event is dropped.
void DenseVoxelActionMenuState::On(const std::string& action, ProjectHandler handler)
{
    RegisterEvent(action, [this, handler = std::move(handler)](const Action& event) {
        if (VoxelProject* project = GetOpenProject())
            handler(*project, event);
    });
}

// The render

void DenseVoxelActionMenuState::RegisterRenderEvents()
{
    // Binding `this` first leaves the project and the event as parameters, which is the shape of a
    // ProjectHandler.
    On("slider_action", std::bind_front(&DenseVoxelActionMenuState::OnSlider, this));
    On("double_slider_action", std::bind_front(&DenseVoxelActionMenuState::OnDoubleSlider, this));
    On("checkbox_channel_select", std::bind_front(&DenseVoxelActionMenuState::OnChannelCheckBox, this));
    On("checkbox_action", std::bind_front(&DenseVoxelActionMenuState::OnOption, this));

    On("channel_select", [](VoxelProject& project, const Action& event) {
        // The upper bound is inclusive because the states have one more value than there are
        // channels: a volume of 3 channels accepts 0 to 3.
        if (const int state = ToInteger(event); state >= 0 && state <= project.GetChannelCount())
            project.SetChannelControlState(VoxelProject::ChannelControlState(state));
    });
    On("wrist_slider_action", [](VoxelProject& project, const Action& event) {
        if (!IsChannel(ToInteger(event)))
            return;
        // The event names its channel itself, so this works whichever tab is selected.
        ChannelParameters(GetRender(project), ToInteger(event)).SetScalar("Brightness", event.value0);
        ShareUniforms(project);
    });
    // This menu's own word to the wrist menu comes back to it.
    RegisterEvent("ToggleChn", [](const Action&) {});

    On("auto_window", [this](VoxelProject& project, const Action&) {
        MarkUnsaved(true);
        project.AutoWindow();
    });
    On("auto_threshold", [this](VoxelProject& project, const Action&) {
        MarkUnsaved(true);
        // A channel that is off is switched on first, with brightness and thresholds restored, and
        // the wrist menu is told before the new threshold is computed.
        if (ChannelParameters parameters = GetSelectedParameters(project); !parameters.IsOn())
        {
            parameters.RestoreBrightness();
            parameters.RestoreThresholds();
            ShowChannelOnWrist(*m_machine, project);
        }
        project.AutoThreshold();
    });

    // Unchecking is ignored, since a palette is left only by choosing another. ShowChoices then
    // marks the chosen one again.
    On("palette", [this](VoxelProject& project, const Action& event) {
        if (event.checked)
            SelectPalette(project, event.argument);
    });
    On("volaction_transferFunction", [this](VoxelProject& project, const Action&) {
        // The transfer function is selected like any palette before its menu opens over this one.
        SelectPalette(project, RenderSchemes::k_transferFunctionPaletteID);
        m_machine->OpenMenu(MenuId::TransferFunction);
    });
}

// The new value may switch the channel on or off, so the state before it is compared with the
// state after. Turning on brings back the thresholds, and a change either way goes to the wrist
// menu.
void DenseVoxelActionMenuState::OnSlider(VoxelProject& project, const Action& event)
{
    ChannelParameters parameters = GetSelectedParameters(project);
    const bool wasOn = parameters.IsOn();
    parameters.SetScalar(event.argument, event.value0);
    if (!wasOn && parameters.IsOn())
        parameters.RestoreThresholds();
    if (wasOn != parameters.IsOn())
        ShowChannelOnWrist(*m_machine, project);
    FollowDrag(project, event);
}

void DenseVoxelActionMenuState::OnDoubleSlider(VoxelProject& project, const Action& event)
{
    ChannelParameters parameters = GetSelectedParameters(project);
    parameters.SetRange(event.argument, event.value0, event.value1);
    // The counterpart of OnSlider: moving the thresholds of a channel that is off shows the intent
    // to see it, so its brightness returns. Other ranges leave it off.
    if (event.argument == "Threshold" && !parameters.IsOn())
    {
        parameters.RestoreBrightness();
        ShowChannelOnWrist(*m_machine, project);
    }
    FollowDrag(project, event);
}

/// Peers and measurements get only the final value.
void DenseVoxelActionMenuState::FollowDrag(VoxelProject& project, const Action& event)
{
    MarkUnsaved(true);
    if (IsChanging(event))
    {
        // The adjusting flag and the focus begin together, and only for a parameter that has a
        // row. EndDrag relies on this pairing to know whether there is a flag to clear.
        if (GUIActor* row = m_sliders->FindRow(event.argument))
        {
            project.SetIsAdjustingUniforms(true);
            m_focus.Begin(*row);
        }
        return;
    }

    // The drag ends before the final value is shared and measured, so that the project no longer
    // counts as being adjusted.
    EndDrag();
    ShareUniforms(project);
    // These two parameters are shared like the rest but don't call for new measurements.
    if (event.argument == "Performance" || event.argument == "Opacity")
        return;
    project.UpdateHistogram();
    project.CalculateColoc();
}

// May be called with no drag under way or no project open. The flag is cleared only if the focus
// is active, so this must be asked before the focus ends.
void DenseVoxelActionMenuState::EndDrag()
{
    if (VoxelProject* project = GetOpenProject(); project && m_focus.IsActive())
        project->SetIsAdjustingUniforms(false);
    m_focus.End();
}

void DenseVoxelActionMenuState::OnChannelCheckBox(VoxelProject& project, const Action& event)
{
    // The wrist menu has switched the channel itself, and the next update shows it.
    if (event.value1 == k_echo || !IsChannel(ToInteger(event)))
        return;

    MarkUnsaved(true);
    // Built for the check box's own channel, which needn't be the one whose sliders are shown.
    ChannelParameters parameters(GetRender(project), ToInteger(event));
    if (event.checked)
    {
        parameters.RestoreBrightness();
        parameters.RestoreThresholds();
    }
    else
    {
        parameters.SwitchOff();
    }
    ShareUniforms(project);
    Remeasure(project);

    // Read after the switch, so the wrist slider gets the resulting brightness. A render without
    // that parameter reports the off value.
    const auto brightness = parameters.GetScalar("Brightness");
    PostToWrist(*GetEventManager(), {.action = "wrist_slider_action",
                                     .argument = event.argument,
                                     .value0 = brightness ? brightness->value : ChannelParameters::k_brightnessOff});
    PostToWrist(*GetEventManager(),
                {.action = "ToggleChn", .argument = event.argument, .checked = event.checked, .value0 = k_echo});
}

void DenseVoxelActionMenuState::OnOption(VoxelProject& project, const Action& event)
{
    // The choice is dropped while a narration plays, before anything is marked as unsaved or
    // shared.
    if (IsNarrationPlaying(*m_machine->GetCore()))
        return;
    MarkUnsaved(true);
    SetRenderOption(*project.GetRenderSchemes(), event.argument, event.checked);

    ProjectEntries entries(project);
    // The option must be set by now: it may have activated another render, and both the variant
    // and the render id are read from the current one.
    entries.SetVariant(GetRender(project).GetActiveVariant());
    entries.SetRenderID(project.GetRenderSchemes()->GetCurrentRenderID());
}

void DenseVoxelActionMenuState::SelectPalette(VoxelProject& project, const std::string& id)
{
    MarkUnsaved(true);
    RenderSchemes& schemes = *project.GetRenderSchemes();
    schemes.SetCurrentPalette(id);
    // The raster is fetched after the palette is set, so that the id and the raster which are
    // shared belong together.
    ProjectEntries(project).SetPalette(id, schemes.GetRaster());
}

// The icon's colour is the only trace of the unsaved state; no field holds it, and Close doesn't
// ask for it.
void DenseVoxelActionMenuState::MarkUnsaved(bool unsaved)
{
    PaintWidget(RequireWidget(*m_widgets, "Save icon"), unsaved ? "Accent" : "AccentDark");
}

// The time frames

void DenseVoxelActionMenuState::RegisterMovieEvents()
{
    On("volaction_play_movie",
       [](VoxelProject& project, const Action&) { project.SetPlayState(!project.IsPlaying()); });
    On("volaction_loop", [](VoxelProject& project, const Action&) { project.ToggleLoop(); });
    On("volaction_previous_frame", [](VoxelProject& project, const Action&) { project.LoadPreviousFrame(); });
    On("volaction_next_frame", [](VoxelProject& project, const Action&) { project.LoadNextFrame(); });
    // The key frame's time is updated after the swap, when the other frame has been requested.
    On("use_alt_frame", [](VoxelProject& project, const Action&) {
        SwapWithAltFrame(project);
        project.UpdateKeyFrameTime();
    });
    // Every move counts here, as this only changes the remembered number and loads no frame.
    On("slider_action_alt_frame",
       [](VoxelProject& project, const Action& event) { project.SetAltFrameId(int(event.value0)); });
    On("slider_action_frame", [](VoxelProject& project, const Action& event) {
        // A frame is loaded only on release. Until then ShowMovieControls lets the label follow
        // the held handle.
        if (IsChanging(event))
            return;
        project.LoadFrame(int(event.value0));
        project.UpdateKeyFrameTime();
    });
    On("frameHzSlider", [](VoxelProject& project, const Action& event) {
        // The remainder keeps the index below the end: with 5 rates, 4.5 gives 4, and a value of 5
        // would wrap to 0. An unchanged index is not set again, so small moves within one step do
        // nothing.
        if (const int index = int(event.value0) % project.GetFrameHzIndexEnd(); index != project.GetFrameHzIndex())
            project.SetFrameHzIndex(index);
    });
}

// The project as a whole

void DenseVoxelActionMenuState::RegisterProjectEvents()
{
    // These use RegisterEvent and not On, so they work without an open project. The menu id is
    // copied into each handler, which outlives the loop.
    for (const auto& [action, menu] :
         {std::pair("mm_help", MenuId::Help), std::pair("volaction_config", MenuId::Config),
          std::pair("volaction_colorSwitch", MenuId::ColorSwitch)})
        RegisterEvent(action, [this, id = menu](const Action&) { m_machine->OpenMenu(id); });
    // Only the flag is raised, so several such events in a row ask for a single rebuild.
    for (const char* action : {"volaction_regen_content", "update_shader_settings", "wrist_selection_action"})
        RegisterEvent(action, [this](const Action&) { m_controlsDirty = true; });

    // SelectProject looks up both projects itself, so these two also bypass On.
    RegisterEvent("first_project_settings", [this](const Action& event) { SelectProject(false, event); });
    RegisterEvent("second_project_settings", [this](const Action& event) { SelectProject(true, event); });
    RegisterEvent("lock_menu_transform",
                  [this](const Action& event) { m_machine->GetDisplay()->SetIsLocationLocked(event.checked); });

    On("volaction_save", [this](VoxelProject& project, const Action&) { Save(project); });
    On("volaction_show_tablet", [this](VoxelProject& project, const Action& event) { ShowTablet(project, event); });
    On("volaction_close", [this](VoxelProject& project, const Action&) { Close(project); });
    On("shader_preset", [this](VoxelProject& project, const Action& event) {
        // Presets count from 1 in the event and from 0 in the project: "3" selects preset 2. The
        // preset replaces many settings at once, hence the new measurements and the rebuild.
        project.SetShaderPreset(ToInteger(event) - 1);
        Remeasure(project);
        m_controlsDirty = true;
    });
}

/// The tablet appears below and before the eyes, tilted back to face them, with fresh measurements.
void DenseVoxelActionMenuState::ShowTablet(VoxelProject& project, const Action& event)
{
    Tablet& tablet = *m_machine->GetCore()->GetTablet();
    tablet.SetIsShown(event.checked);
    // Comes before the early return, so that the switches also follow when the tablet is hidden.
    ShowSwitches();
    if (!event.checked)
        return;

    Remeasure(project);
    // The inverse of the view matrix is the camera's pose in the world, so the offset that follows
    // is along the camera's axes: 0.05 to the left, 0.4 down and 0.75 ahead.
    glm::mat4 placement = glm::inverse(m_machine->GetCore()->GetCamera()->GetViewMatrix());
    placement = glm::translate(placement, {-0.05f, -0.4f, -0.75f});
    // Each call multiplies on the right, so the tablet is turned in the reverse of the written
    // order: 72 degrees about x, then 200 about y, then 180 about z. Reordering the lines would
    // change its pose.
    placement = glm::rotate(placement, glm::radians(180.0f), {0, 0, 1});
    placement = glm::rotate(placement, glm::radians(200.0f), {0, 1, 0});
    placement = glm::rotate(placement, glm::radians(72.0f), {1, 0, 0});
    tablet.SetTransform(placement);
}

// Makes one of two open projects the current one. Without both a main voxel project and an
// attached one there is nothing to choose, and the call does nothing.
void DenseVoxelActionMenuState::SelectProject(bool second, const Action& event)
{
    VoxelProject* chosen = BaseProject::ToVoxelProject(m_machine->GetCore()->GetProject());
    VoxelProject* other = m_machine->GetCore()->GetAttachedProject();
    if (!chosen || !other)
        return;

    if (second)
    {
        // From here on `chosen` is the project to make current, and `other` the one to release.
        std::swap(chosen, other);
    }
    else
    {
        chosen->DilateMasks(false);
        other->DilateMasks(false);
    }

    // The other project is released first, so that at no point are both marked as current.
    other->SetIsCurrent(false);
    other->SetMoveMeshOnly(false);
    other->StopFadingBoundingBox();
    chosen->SetIsCurrent(true);
    chosen->FadeBoundingBox();
    if (ROIManager* regions = chosen->GetROIManager())
        regions->SetAreMenusDirty({true, true});
    // Measurements belong to the current project, so they are made anew for the chosen one.
    Remeasure(*chosen);
    // The same action is registered above to mark the controls as dirty, since the two projects
    // may need different ones.
    PostToWrist(*GetEventManager(), {.action = "wrist_selection_action", .argument = event.argument});
}

void DenseVoxelActionMenuState::Save(VoxelProject& project)
{
    project.SaveShaderSettings();
    project.SaveCutPlanes();
    project.SaveCutPlanesColorList();
    // The axis choice is stored only when the data comes from an imported table.
    if (project.GetCurrentMultivariateDataSource() == MVD::ImportedTable)
        project.SaveAnnotationMVDAxisIndex();
    MarkUnsaved(false);
    // Follows the saving, so that the list shows the presets as they are now.
    RefreshShaderPresets(project);
}

void DenseVoxelActionMenuState::Close(VoxelProject& project)
{
    // A narration replayed over the project ends before the project does.
    if (NarrationPlayer& narration = *m_machine->GetCore()->GetNarrationPlayer(); narration.IsReplaying())
        narration.StopPlaying();
    PresentationManager& presentations = *m_machine->GetCore()->GetPresentationManager();
    if (presentations.GetState() == PresentationManager::Playing)
        presentations.StopPlaying(false);
    MultiplayerClient& client = *m_machine->GetCore()->GetMultiplayerClient();
    // The empty scene is shared before the check below, because a connected client returns there
    // and would otherwise leave the session showing the project.
    if (client.IsActiveState())
        ShareEmptyScene(client);
    // In a session everybody closes when the server says so.
    if (client.GetState() == MultiplayerClient::Connected)
        return;

    // Reached only outside a connected session. Playback stops first, while the project is still
    // open.
    project.SetPlayState(false);
    // Two states are popped, so closing also leaves the state beneath the top one.
    m_machine->PopState();
    m_machine->PopState();
}
