/*
 * Runs the narrator tool as a loop around the narration player's state. Each frame Update reads
 * that state once, draws the overlays at the controller's tip, and binds the radial menu's items
 * to match. The items' callbacks command the player or the presentation manager, and the result
 * shows up as a new state in a later frame. The state of the last frame is kept, so that entering
 * and leaving the Recorded state can be told from staying in it. The hands share the hide flags
 * through the player.
 */
#include "toolchain/tools/narrator/narratortoollogic.h"

#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/confirmationprompt.h"
#include "keyframes/keyframemanager.h"
#include "multiplayer/multiplayerclient.h"
#include "presentations/presentationmanager.h"
#include "projects/baseproject.h"
#include "stage/teleprompter.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/levelmeter.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/common/slidestepping.h"
#include "toolchain/tools/narrator/narratortoolmenuhandler.h"
#include "virtualdisplay/virtualdisplay.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <cmath>
#include <limits>

namespace
{
using Radial = RadialMenuComponent;
using State = NarrationPlayer::State;

// Registers the class under this name while the program's statics are initialised; the constant
// serves only to make that call happen.
const bool k_registered = ToolchainRegistry::Register<NarratorToolLogic>("NarratorToolLogic");

// In the order of the Icon enumeration, whose values index m_icons. A file added or moved here
// needs the same change there.
constexpr const char* k_iconFiles[] = {"playIcon.pvr", "pauseIcon.pvr", "captureIcon.pvr",
                                       "stopIcon.pvr", "next_icon.pvr", "previous_icon.pvr"};

/// Multiplies the playback speed while "Fast Forward" is held.
constexpr float k_fastForward = 3;

constexpr glm::ivec4 k_barFoot(200, 0, 0, 255), k_barTip(0, 200, 0, 255);
// The recording light's distances from the tip, sideways and along the pointing direction, and its
// size.
constexpr float k_lightSide = 0.1f, k_lightAhead = 0.005f, k_lightSize = 0.01f;
/// The time label, in metres from the tip, and its size per pixel.
constexpr float k_timeAbove = 0.075f, k_timeBack = 0.01f, k_timeSize = 0.00025f;
constexpr const char* k_timeFont = "Large";
constexpr glm::ivec4 k_white(255), k_black(0, 0, 0, 255);

// A paused narration counts as well, so its time stays on display and Stop can still end it.
bool IsReplaying(State state) { return state == NarrationPlayer::Playing || state == NarrationPlayer::Paused; }
} // namespace

void PlayNarrationOrPresentation(Core& core, const std::string& name, bool isPresentation)
{
    if (isPresentation)
        core.GetPresentationManager()->PlayPresentation(name);
    else
        core.GetNarrationPlayer()->Play(name);
}

// The player is stopped whatever its state, the presentation manager only while it is playing.
void StopPlayback(Core& core)
{
    core.GetNarrationPlayer()->StopPlaying();
    if (PresentationManager& presentations = *core.GetPresentationManager();
        presentations.GetState() == PresentationManager::Playing)
        presentations.StopPlaying();
}

std::string ChooseRecordingName(Core& core)
{
    // A teleprompter counts only while it is shown and has a script; otherwise the project's name
    // is tried next.
    if (const Teleprompter* teleprompter = core.GetTeleprompter();
        teleprompter && teleprompter->GetIsShown() && !teleprompter->GetScriptNames().empty())
        return teleprompter->GetCurrentScript();
    if (const BaseProject* project = core.GetProject())
        return project->GetProjectName();
    return core.GetNarrationPlayer()->GetTimeStampFilename();
}

std::string FormatPlaybackTime(double elapsedSeconds, int totalSeconds)
{
    // Truncated, not rounded: 125.9 seconds become 125, shown as 2:05. Minutes are not carried
    // into hours, so a total of 3601 seconds reads 60:01.
    const int elapsed = int(elapsedSeconds);
    return ZR::Format("<c#aaaaaaff>%d:%02d</c> <b>/ %d:%02d</b>", elapsed / 60, elapsed % 60, totalSeconds / 60,
                      totalSeconds % 60);
}

NarratorToolLogic::~NarratorToolLogic() = default;

NarrationPlayer& NarratorToolLogic::Player() const { return *GetCore().GetNarrationPlayer(); }

// Null if the tool has no such component, which callers must check; the same goes for GetMenu.
RadialMenuComponent* NarratorToolLogic::GetRadial() const { return m_tool->GetComponent<RadialMenuComponent>(); }

NarratorToolMenuHandler* NarratorToolLogic::GetMenu() const { return m_tool->GetComponent<NarratorToolMenuHandler>(); }

void NarratorToolLogic::Init(const pugi::xml_node&)
{
    // The icons have to be loaded before SetSlideItems hands two of them to the radial menu.
    LoadIcons(m_icons, k_iconFiles);
    if (Radial* radial = GetRadial())
        radial->SetLabel(Radial::Centre, "Cancel");
    SetSlideItems();
}

// Sets the Play and Record items first and lets ShowItemsFor change what the state needs
// otherwise. Without a controller nothing happens, and m_previousState keeps the last state that
// was handled, so a change in the meantime is noticed once a controller is back.
void NarratorToolLogic::Update(float seconds)
{
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller)
        return;
    const State state = Player().GetState();

    // Only the drawing stops during a key frame capture; the menu and the prompt are still kept up
    // to date.
    if (!GetCore().GetKeyFrameManager()->GetIsCapturing())
    {
        // The pose's first column is the across direction and its second is up. The controller
        // points along its negative z axis, hence the minus on the third.
        const glm::mat4 pose = GetCore().GetVRWorldTransform()->TransformMatrix(controller->transform);
        DrawOverlays(
            {GetControllerTipWorldPosition(controller), glm::vec3(pose[0]), glm::vec3(pose[1]), -glm::vec3(pose[2])},
            state, seconds);
    }
    // ShowItemsFor relies on these defaults: Idle leaves Record as set here, and Paused leaves
    // Play.
    SetPlayPauseItem(true, true);
    SetRecordStopItem(true, true);
    // Has to come before ShowItemsFor, which may show this hand's radial menu; a flag still
    // pending would otherwise hide it again at once.
    TakeHidePrompt();
    // A recording saved or discarded elsewhere takes its prompt with it.
    if (m_previousState == NarrationPlayer::Recorded && state != NarrationPlayer::Recorded)
        GetCore().GetConfirmationPrompt()->SetIsShown(false);
    ShowItemsFor(state);
    // Stored last, since both the check above and OfferSaveOrDelete compare with the state of the
    // frame before.
    m_previousState = state;
}

void NarratorToolLogic::DrawOverlays(const TipFrame& frame, State state, float seconds)
{
    // The meter depends on the microphone alone and is drawn in every state.
    if (!GetCore().GetMultiplayerClient()->GetIsMuted())
        DrawLevelMeter(GetCore(), frame.tip, frame.across, frame.forward, k_barFoot, k_barTip);
    DrawPlaybackTime(frame, state);
    if (state == NarrationPlayer::Recording)
        DrawRecordingLight(frame, seconds);
}

/// Only on the virtual display's view of this hand's radial menu.
void NarratorToolLogic::DrawPlaybackTime(const TipFrame& frame, State state)
{
    if (!IsReplaying(state))
    {
        // Forgotten once playback ends, so that playing the same name again reads its total
        // afresh. A pause keeps it.
        m_totalSeconds.reset();
        return;
    }
    LabelTextureFactory* labels = GetCore().GetLabelTextureFactory();
    const bool onDisplay = GetCore().GetVRSelector()->ShouldUseVirtualDisplay() &&
                           GetCore().GetVirtualDisplay()->IsViewVisible(Hands::GetRadialView(m_tool->IsRightHand()));
    if (!labels || !onDisplay)
        return;

    const auto [elapsed, total] = GetPlaybackTime();
    const std::string text = FormatPlaybackTime(elapsed, total);
    TextEngine& textEngine = TextEngine::GetInstance();
    const int style = textEngine.GetFontStyleIndex(k_timeFont);
    const glm::ivec2 size = textEngine.GetTextSize(text, k_white, style);
    std::shared_ptr<ZR::Texture> texture = labels->GetTexture(text, k_white, glm::vec4(0, 0, 0, 1), style, size, false);

    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    // Placed 0.075 above the tip and 0.01 back towards the hand, against the pointing direction.
    renderer.AddVertex(frame.tip + k_timeAbove * frame.up - k_timeBack * frame.forward, k_timeSize, k_black);
    renderer.SetTexture(std::move(texture), size / 2);
    renderer.CommitBillboards();
}

std::pair<double, int> NarratorToolLogic::GetPlaybackTime()
{
    const PresentationManager& presentations = *GetCore().GetPresentationManager();
    if (presentations.GetState() != PresentationManager::Playing)
        return {Player().GetElapsedSeconds(), GetTotalSeconds()};

    // While a presentation plays, the manager's time for the current narration and the player's
    // time within it are added: 60 and 5.5 seconds give 65.5, shown as 1:05. With no narration
    // playing the elapsed time is 0.
    const std::string name = Player().GetPlayingNarrationName();
    const double elapsed =
        name.empty() ? 0 : presentations.GetElapsedPresentationTime(name) + Player().GetElapsedSeconds();
    return {elapsed, int(presentations.GetCurrentPlayingPresentationDuration())};
}

/// Reading the total reads the whole narration, so it is asked once per playback.
int NarratorToolLogic::GetTotalSeconds()
{
    const std::string name = Player().GetPlayingNarrationName();
    // The name is compared too, so a switch to another narration without a stop in between reads
    // the new total.
    if (!m_totalSeconds || m_totalSeconds->first != name)
        m_totalSeconds.emplace(name, Player().GetRecordingDurationSeconds(name));
    return m_totalSeconds->second;
}

void NarratorToolLogic::DrawRecordingLight(const TipFrame& frame, float seconds)
{
    // The phase is in radians and grows by one per second. As the sine's sign is dropped, the
    // light goes from black to full red and back in pi seconds, about 3.1; at a phase of 1.57 red
    // is 255.
    m_blinkPhase += seconds;
    // The sine of an infinite phase is not a number, and converting that to int is undefined, so
    // the phase starts again from 0.
    if (!std::isfinite(m_blinkPhase) || m_blinkPhase == std::numeric_limits<float>::max())
        m_blinkPhase = 0;
    const int red = int(std::abs(std::sin(m_blinkPhase)) * 255);
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    renderer.AddVertex(frame.tip - k_lightSide * frame.across + k_lightAhead * frame.forward, k_lightSize,
                       glm::ivec4(red, 0, 0, 255));
    renderer.CommitPoints();
}

// Sets the upper item to Play, to Pause or, if not visible, to nothing: no icon, label or
// callback. In that last case showPlay has no effect.
void NarratorToolLogic::SetPlayPauseItem(bool visible, bool showPlay)
{
    Radial* radial = GetRadial();
    if (!radial)
        return;
    if (!visible)
        return radial->SetItem(Radial::Up, nullptr, "", {});
    if (showPlay)
        radial->SetItem(Radial::Up, m_icons[PlayIcon], "Play", [this] { Play(); });
    else
        radial->SetItem(Radial::Up, m_icons[PauseIcon], "Pause", [this] { Player().PausePlaying(); });
}

// The lower item's counterpart of SetPlayPauseItem. The callbacks hold this component's pointer,
// so they must not be called once it is destroyed.
void NarratorToolLogic::SetRecordStopItem(bool visible, bool showRecord)
{
    Radial* radial = GetRadial();
    if (!radial)
        return;
    if (!visible)
        return radial->SetItem(Radial::Down, nullptr, "", {});
    if (showRecord)
        radial->SetItem(Radial::Down, m_icons[CaptureIcon], "Record", [this] { Record(); });
    else
        radial->SetItem(Radial::Down, m_icons[StopIcon], "Stop", [this] { Stop(); });
}

/// The sides step the slides that the image arc shows. The right side's Fast Forward, bound while a narration played,
/// stays: only a playback heeds it.
void NarratorToolLogic::SetSlideItems()
{
    Radial* radial = GetRadial();
    if (!radial)
        return;
    radial->SetItem(Radial::Left, m_icons[PreviousIcon], "Previous Slide", [this] { StepSlide(false); });
    radial->SetItem(Radial::Right, m_icons[NextIcon], "Next Slide", [this] { StepSlide(true); });
}

/// The slide steps stay bound to the sides, and do nothing while the narration plays.
void NarratorToolLogic::SetFastForwardItems()
{
    Radial* radial = GetRadial();
    if (!radial)
        return;
    // Set part by part, as SetItem would also replace the slide step's callback. Only the Held
    // callbacks change here.
    radial->SetIcon(Radial::Left, nullptr);
    radial->SetCallback(Radial::Left, Radial::Held, {});
    radial->SetLabel(Radial::Left, "");
    radial->SetIcon(Radial::Right, m_icons[NextIcon]);
    radial->SetCallback(Radial::Right, Radial::Held, [this] { FastForward(); });
    radial->SetLabel(Radial::Right, "Fast Forward");
}

// Adjusts the defaults that Update has just set, so it must run after them in the same frame.
void NarratorToolLogic::ShowItemsFor(State state)
{
    switch (state)
    {
    case NarrationPlayer::Idle: {
        const NarratorToolMenuHandler* menu = GetMenu();
        // Play is offered only with something selected; without a menu component there is no
        // selection, and the item is empty.
        SetPlayPauseItem(menu && !menu->GetSelectedName().empty(), true);
        return SetSlideItems();
    }
    case NarrationPlayer::Recording:
        SetRecordStopItem(true, false);
        SetPlayPauseItem(false, false);
        return SetSlideItems();
    case NarrationPlayer::Playing:
        SetRecordStopItem(true, false);
        SetPlayPauseItem(true, false);
        return SetFastForwardItems();
    case NarrationPlayer::Paused:
        // The upper item stays Play, which resumes the narration in this state.
        SetRecordStopItem(true, false);
        return SetSlideItems();
    case NarrationPlayer::Recorded:
        return OfferSaveOrDelete();
    }
    // Reached only by a value that has no case, since each case above returns.
    QZERROR("Unhandled state in NarrationToolLogic::Update()");
}

/// After a Save or Delete each hand's narrator hides its radial menu once, and clears only its own flag.
void NarratorToolLogic::TakeHidePrompt()
{
    // A copy of both flags, the right hand's first. Only this hand's is cleared before the pair is
    // written back, so the other hand still finds its own.
    std::pair<bool, bool> hide = Player().GetHidePrompt();
    bool& mine = m_tool->IsRightHand() ? hide.first : hide.second;
    if (mine)
        GetCore().GetVirtualDisplay()->SetViewVisible(Hands::GetRadialView(m_tool->IsRightHand()), false);
    mine = false;
    Player().SetHidePrompt(hide);
}

void NarratorToolLogic::OfferSaveOrDelete()
{
    // Only on the first frame in this state. Repeated every frame, it would bring the menu back
    // whenever the user hid it.
    if (m_previousState != NarrationPlayer::Recorded)
        if (Radial* radial = GetRadial())
            radial->ShowForHand(m_tool->IsRightHand());
    ConfirmationPrompt& prompt = *GetCore().GetConfirmationPrompt();
    // Set on every frame while the recording waits for its answer.
    prompt.SetOption1Callback([this] { Save(); });
    prompt.SetOption2Callback([this] { Delete(); });
    prompt.SetOption1Text("Save");
    prompt.SetOption2Text("Delete");
    prompt.Show(false);
}

void NarratorToolLogic::Play()
{
    // A paused narration is resumed whatever the menu has selected in the meantime.
    if (Player().GetState() == NarrationPlayer::Paused)
    {
        Player().ResumePlaying();
        return;
    }
    const NarratorToolMenuHandler* menu = GetMenu();
    PlayNarrationOrPresentation(GetCore(), menu ? menu->GetSelectedName() : std::string(),
                                menu && menu->GetSelectedIsPresentation());
}

void NarratorToolLogic::Record()
{
    // Nothing is recorded during a multiplayer session, whether connected or paused.
    const MultiplayerClient::State session = GetCore().GetMultiplayerClient()->GetState();
    if (session == MultiplayerClient::Connected || session == MultiplayerClient::Paused)
        return;
    Player().RecordWithCountdown(ChooseRecordingName(GetCore()));
}

// Looks at the state when pressed, not when the item was bound. Outside recording and playback it
// does nothing.
void NarratorToolLogic::Stop()
{
    if (Player().GetState() == NarrationPlayer::Recording)
        Player().StopRecording();
    else if (IsReplaying(Player().GetState()))
        StopPlayback(GetCore());
}

void NarratorToolLogic::StepSlide(bool forward)
{
    // The slide items stay bound during playback, so the refusal has to be made here. A paused
    // narration does let the slides step.
    if (Player().GetState() != NarrationPlayer::Playing)
        StepSlides(GetCore(), forward);
}

void NarratorToolLogic::FastForward()
{
    // Checked on each call, so a capture that starts while the item is held stops the fast
    // forward.
    if (GetCore().GetKeyFrameManager()->GetIsCapturing())
        return;
    Player().SetNextTimeMultiplier(k_fastForward);
    Player().SetFastForwardPressed(true);
}

void NarratorToolLogic::Save()
{
    Player().SaveRecording();
    // Sets the flags of both hands; each hand's TakeHidePrompt then hides its own radial menu.
    Player().SetHidePrompt({true, true});
}

void NarratorToolLogic::Delete()
{
    Player().DiscardRecording();
    Player().SetHidePrompt({true, true});
    // Only this hand's menu loses its selection, while the hide flags above go to both hands.
    if (NarratorToolMenuHandler* menu = GetMenu())
        menu->ClearSelection();
}
