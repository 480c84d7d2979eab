/*
 * Shows the movie track as blocks on a timeline and turns the menu's events into calls on the
 * KeyFrameManager. OnMenuEvent finds the method for an action in a table, and edits there mark
 * both hands' menus dirty. Update refreshes the timeline in each frame: the cursor and the key
 * frame's options are set anew, while the blocks are rebuilt only when this hand's flag, the
 * cursor or the ticks have changed. The dirty flags are a pair shared through the manager, of
 * which each menu clears just its own.
 */
#include "toolchain/tools/keyframe/keyframetoolmenuhandler.h"

#include "capture/capturemanager.h"
#include "capture/keyframecapturereceiver.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "keyframes/keyframemanager.h"
#include "keyframes/worldstatetrack.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/baseproject.h"
#include "stage/dronecamera.h"
#include "statesync/worldstate.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/keyframe/keyframetoollogic.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrgui/zrguitimeline.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <unordered_map>

using ZR::BasicEvents::GUIAction;
using enum GUIAnchorKind;
using enum GUIAnchorUnit;

namespace
{
constexpr const char* k_layout = "KeyFrameToolMenu.xml";
constexpr const char* k_timeline = "keyframe_timeline";
constexpr const char* k_scrollWindow = "keyframe_timeline_scrollwindow";
constexpr const char* k_spinButtons = "360_buttons_root";
constexpr const char* k_pausePlay = "keyframe_pause_play_button";
constexpr const char* k_capture = "keyframe_capture_button";
constexpr const char* k_blockPrefix = "keyframe_event_";
constexpr const char* k_spanPrefix = "keyframe_rotation_";

constexpr float k_blockHeight = 40, k_blockTop = -15, k_emptyHoldWidth = 5;
constexpr float k_labelLeft = -15, k_labelTop = -3;
constexpr int k_blockLabelStyle = 3;
constexpr float k_percent = 100;
/// The view scrolls by this much per refresh while the cursor is outside its middle.
constexpr float k_scrollStep = 0.02f;
constexpr float k_viewStart = 0.3f, k_viewEnd = 0.7f;

const bool k_registered = ToolchainRegistry::Register<KeyFrameToolMenuHandler>("KeyFrameToolMenuHandler");

/// The spin axis each button of "360_buttons_root" stands for; "custom" is any other.
struct SpinAxis
{
    const char* name;
    glm::vec3 direction;
};
constexpr std::array<SpinAxis, 7> k_spinAxes{{{"x_pos", {1, 0, 0}},
                                              {"x_neg", {-1, 0, 0}},
                                              {"y_pos", {0, 1, 0}},
                                              {"y_neg", {0, -1, 0}},
                                              {"z_pos", {0, 0, 1}},
                                              {"z_neg", {0, 0, -1}},
                                              {"", {0, 0, 0}}}};
constexpr const char* k_customAxis = "custom";

// The comparison is exact: (0, 0, 0) gives the empty name, so no axis counts as current, and (0.7,
// 0.7, 0) gives "custom".
std::string NameSpinAxis(const glm::vec3& direction)
{
    const auto found = std::ranges::find(k_spinAxes, direction, &SpinAxis::direction);
    return found != k_spinAxes.end() ? found->name : k_customAxis;
}

/// "x_pos" ... "z_neg"; nothing for another argument.
std::optional<glm::vec3> ParseSpinAxis(const std::string& argument)
{
    if (argument.empty())
        return std::nullopt;
    // The sign is read from the third character on: "x_pos" gives +1, and an argument with other
    // text there gives -1.
    const float sign = argument.compare(2, 3, "pos") == 0 ? 1.f : -1.f;
    switch (argument[0])
    {
    case 'x':
        return glm::vec3(sign, 0, 0);
    case 'y':
        return glm::vec3(0, sign, 0);
    case 'z':
        return glm::vec3(0, 0, sign);
    default:
        return std::nullopt;
    }
}

glm::vec4 NamedColor(const char* name) { return GUILoader::GetInstance().GetColorVariable(name); }

std::string Seconds(int milliseconds, const char* format = "%.1f")
{
    return ZR::Format(format, float(milliseconds) * 0.001f);
}

/// The film is named after the project, which a peer can set, so only a plain file name of it is taken.
std::string FilmName(const BaseProject* project)
{
    std::string name = project ? project->GetProjectName() : std::string();
    name += ZR::FileSystem::GenDateTimeSecStr();
    // Separators, colons and null characters would make a path of the name or cut it short, so
    // "a/b" becomes "a_b" before the date. If the result is still no plain file name, the date
    // alone is used, as it is without a project.
    std::ranges::replace_if(
        name, [](char c) { return c == '/' || c == '\\' || c == ':' || c == '\0'; }, '_');
    return ZR::IsPlainFileName(name) ? name : ZR::FileSystem::GenDateTimeSecStr();
}
} // namespace

KeyFrameToolMenuHandler::KeyFrameToolMenuHandler(Tool* tool)
    : ToolMenuHandler(tool),
      m_holds({{"delete_all_keyframes", "delete_all_keyframes_progress", [] { return k_deleteAllSeconds; },
                [this](int) {
                    // Tested again when the hold completes, since the project may have gone after
                    // OnMenuPress let the hold begin.
                    if (!GetCore().GetProject())
                        return false;
                    KeyFrames().DeleteAllKeyFrames();
                    // The total time is read after the deletion, and the rebuild is forced so that
                    // the old blocks go even if the flag is clean.
                    RebuildTimeline(KeyFrames().GetTotalTime(), true);
                    RefreshTimeline();
                    return true;
                }}})
{
    // Loaded once and cloned for each span. If the layout or its actor is missing, the template
    // stays null and AddSpan draws nothing.
    if (std::unique_ptr<GUIActor> document = GUILoader::GetInstance().LoadDOC("RotationKeyframeTemplate.xml"))
        if (const GUIActor* rotation = document->FindActor("keyframe_rotation"))
            m_rotationTemplate = rotation->CloneTree();
}

KeyFrameToolMenuHandler::~KeyFrameToolMenuHandler() = default;

// Needs an existing manager: LoadMenu, Update and OnMenuEvent test for one before they use it.
KeyFrameManager& KeyFrameToolMenuHandler::KeyFrames() const { return *GetCore().GetKeyFrameManager(); }

KeyFrameToolLogic* KeyFrameToolMenuHandler::GetLogic() const { return m_tool->GetComponent<KeyFrameToolLogic>(); }

bool KeyFrameToolMenuHandler::IsOwnFlagDirty() const
{
    // The pair holds the right hand first, here and in SetAreMenusDirty.
    const auto [right, left] = KeyFrames().GetAreMenusDirty();
    return m_tool->IsRightHand() ? right : left;
}

// The other hand's flag is written back as it was, or that hand's menu would miss its rebuild.
void KeyFrameToolMenuHandler::ClearOwnFlag()
{
    const auto [right, left] = KeyFrames().GetAreMenusDirty();
    if (m_tool->IsRightHand())
        KeyFrames().SetAreMenusDirty(false, left);
    else
        KeyFrames().SetAreMenusDirty(right, false);
}

void KeyFrameToolMenuHandler::MarkBothDirty() { KeyFrames().SetAreMenusDirty(true, true); }

bool KeyFrameToolMenuHandler::HasKeyFrames() const
{
    return !KeyFrames().GetKeyFrameTrack(KeyFrameManager::MovieTrack)->GetKeyFrameTimes().empty();
}

Timeline* KeyFrameToolMenuHandler::GetTimeline() const
{
    return m_menu ? m_menu->FindActor<Timeline>(k_timeline) : nullptr;
}

std::unique_ptr<GUIActor> KeyFrameToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    // Stays false until the menu is filled, which keeps RebuildTimeline from unsubscribing the
    // scroll window during loading.
    m_built = false;
    if (!root || !GetCore().GetKeyFrameManager())
        return root;
    m_eventLook = GUILoader::GetInstance().CreateQuad("timeline_event", "Sprite");
    if (auto* window = root->FindActor<ScrollWindow>(k_scrollWindow))
        window->SetSnapInterval(FLT_MIN);

    // The zoom is stored per hand, so without a controller the rest is left unfilled.
    if (!m_tool->GetController())
        return root;
    const bool right = m_tool->IsRightHand();
    SetTimelineZoom(ConfigManager::GetFloatVariable(right ? "timelineZoomR" : "timelineZoomL"), right);
    for (const char* button : {k_pausePlay, k_capture})
        if (GUIActor* widget = root->FindActor(button))
            widget->SetEnabled(true);
    RefreshTimeline();
    RebuildTimeline(KeyFrames().GetTotalTime(), true);
    m_built = true;
    return root;
}

// The setting is stored before the menu is tested, so a zoom is kept even while no menu is loaded.
void KeyFrameToolMenuHandler::SetTimelineZoom(float zoom, bool rightHand)
{
    ConfigManager::SetFloatVariable(rightHand ? "timelineZoomR" : "timelineZoomL", zoom);
    if (!m_menu)
        return;
    SetValueLabel(*m_menu, "keyframe_timeline_zoom_value", ZR::Format("%.1f", zoom));
    if (auto* slider = m_menu->FindActor<Slider>("keyframe_timeline_zoom_slider"))
        slider->SetValue(zoom);
    Timeline* timeline = GetTimeline();
    if (!timeline)
        return;
    // The timeline and the window's inner length must follow the zoom together, or the scroll
    // range would not fit the content. A base width of 500 at a zoom of 2 needs a length of 1000.
    timeline->SetScale(zoom);
    if (auto* window = m_menu->FindActor<ScrollWindow>(k_scrollWindow))
        window->SetInternalLength(zoom * timeline->GetBaseWidth());
}

void KeyFrameToolMenuHandler::RefreshTimeline()
{
    Timeline* timeline = GetTimeline();
    if (!timeline)
        return;
    KeyFrameManager& keyFrames = KeyFrames();
    const int time = keyFrames.GetTime();
    // Comes before the cursor is placed, as it sets the timeline's duration, by which the cursor's
    // position is divided. A moved cursor forces the blocks to be rebuilt.
    RebuildTimeline(keyFrames.GetTotalTime(), IsOwnFlagDirty() || time != keyFrames.GetLastTime());

    // A duration of zero would divide by zero, so the cursor then stays where it is. At 2500 of
    // 10000 ms it stands at 25 percent.
    if (GUIActor* cursor = timeline->FindActor("keyframe_timeline_cursor"); cursor && timeline->GetDurationMs() > 0)
        cursor->SetParameter(Left, Relative, float(time) / float(timeline->GetDurationMs()) * k_percent);
    SetLabel(*m_menu, "keyframe_timeline_cursor_label", Seconds(time, "<b>%.1f</b>"));

    const ITrackPtr movie = keyFrames.GetKeyFrameTrack(KeyFrameManager::MovieTrack);
    const auto [start, hold] = movie->GetKeyFrameAt(time);
    // A start and hold of -1 both mean that no key frame lies under the cursor.
    const bool onKeyFrame = start != -1 || hold != -1;
    if (GUIActor* options = m_menu->FindActor("key_event_options"))
        options->SetVisible(onKeyFrame);

    const std::map<int, int> times = movie->GetKeyFrameTimes();
    // A spin runs from the previous key frame to this one, so the first key frame of the movie
    // cannot have one.
    const bool spinnable = onKeyFrame && !times.empty() && times.begin()->first != start;
    if (GUIActor* spinButtons = m_menu->FindActor(k_spinButtons))
        spinButtons->SetVisible(spinnable);
    keyFrames.SetShowRotationHandle(spinnable);

    if (onKeyFrame)
    {
        // The track keeps holds in milliseconds and the slider shows seconds: 1500 becomes 1.5.
        // Off a key frame the slider keeps its last value.
        if (auto* slider = m_menu->FindActor<Slider>("keyframe_hold_slider"))
            slider->SetValue(float(hold) * 0.001f);
        SetValueLabel(*m_menu, "keyframe_hold_slider_value", Seconds(hold));
    }
    if (spinnable)
        ShowSpinAxis();
}

void KeyFrameToolMenuHandler::ShowSpinAxis()
{
    GUIActor* buttons = m_menu->FindActor(k_spinButtons);
    if (!buttons)
        return;
    // Buttons are matched by name with the world state's spin direction, so a button's name in the
    // layout must be one from k_spinAxes or "custom".
    const std::string axis = NameSpinAxis(GetCore().GetWorldState()->Values().rotationDirection);
    buttons->ForEachChild([&](GUIActor* button) {
        const bool current = button->GetName() == axis;
        button->SetChecked(current);
        button->SetColor(NamedColor(current ? "AccentDarker" : "AccentDark"));
    });
}

// Scrolls after the cursor on each call, but recreates the blocks only if the ticks were rebuilt,
// this hand's flag is dirty or the caller forces it. Without a menu it does nothing.
void KeyFrameToolMenuHandler::RebuildTimeline(int totalTime, bool force)
{
    Timeline* timeline = GetTimeline();
    auto* window = m_menu ? m_menu->FindActor<ScrollWindow>(k_scrollWindow) : nullptr;
    if (!timeline || !window)
        return;
    // The view follows the cursor, so it takes no pointer of its own.
    if (m_built)
        window->Unsubscribe();
    FollowCursor(*timeline, *window);

    if (timeline->GetTicksRebuilt() || IsOwnFlagDirty() || force)
    {
        BuildBlocks(*timeline, totalTime);
        // Cleared only after the blocks are built, so one change leads to one rebuild rather than
        // one in each frame.
        ClearOwnFlag();
        timeline->SetTicksRebuilt(false);
        ShowControls();
    }
    // Set without a rebuild too, so that the duration follows the total time.
    timeline->SetDuration(totalTime);
}

void KeyFrameToolMenuHandler::FollowCursor(Timeline& timeline, ScrollWindow& window)
{
    const int totalTime = KeyFrames().GetTotalTime();
    // Without a length there is no share of it to compute, and the division below would fail.
    if (totalTime <= 0)
        return;
    constexpr float k_viewShare = 0.95f, k_offsetScale = 1.015f;
    const float offset = window.GetScrollOffset();
    // The cursor's place in the view, where 0.3 to 0.7 needs no scrolling. Halfway through the
    // movie at a zoom of 1 and no offset it is 0.475 and the view rests. At a zoom of 2 it is
    // 0.95, so the view moves on by 0.02 per call until the value is down to 0.7, after 13 calls.
    const float x =
        float(KeyFrames().GetTime()) / float(totalTime) * k_viewShare * timeline.GetScale() - offset * k_offsetScale;
    // The offset must exceed one step, or scrolling back would take it below zero.
    if (x < k_viewStart && offset > k_scrollStep)
        window.SetScrollOffset(offset - k_scrollStep);
    else if (x > k_viewEnd)
        window.SetScrollOffset(offset + k_scrollStep);
}

void KeyFrameToolMenuHandler::BuildBlocks(Timeline& timeline, int totalTime)
{
    // Old blocks and spans are known by their names alone, so the cursor and the timeline's other
    // children stay. The names given in AddBlock and AddSpan must keep containing these words.
    timeline.ForEachChild([&](GUIActor* child) {
        const std::string& name = child->GetName();
        if (name.find("keyframe_event") != std::string::npos || name.find("keyframe_rotation") != std::string::npos)
            timeline.DetachChild(child);
    });
    const std::map<int, int> keys = KeyFrames().GetKeyFrameTrack(KeyFrameManager::MovieTrack)->GetKeyFrameTimes();
    // Placed after the removal, so that an emptied track shows no blocks. The loop below also
    // needs at least one key frame, as it starts from the one after the first.
    if (totalTime <= 0 || keys.empty())
        return;

    const WorldStateTrack& movie = KeyFrames().GetWorldStateTrack();
    // The spin belongs to the key frame it leads to, and its span starts where the hold before it
    // ends. With a key frame at 1000 ms held for 500 and a spinning one at 3000, the span covers
    // 1500 to 3000.
    for (auto previous = keys.begin(), key = std::next(previous); key != keys.end(); previous = key++)
        if (movie.HasSpinAt(key->first))
            AddSpan(timeline, previous->first + previous->second, key->first, totalTime);
    // Numbers follow the order in time, so adding or deleting a key frame renumbers the later
    // ones.
    int number = 1;
    for (const auto& [time, hold] : keys)
        AddBlock(timeline, time, hold, number++, totalTime);
}

void KeyFrameToolMenuHandler::AddBlock(Timeline& timeline, int time, int hold, int number, int totalTime)
{
    const std::string name = k_blockPrefix + std::to_string(time);
    auto label = std::make_unique<Label>();
    label->Setup(name + "_label");
    label->SetText(" " + std::to_string(number) + " ", k_blockLabelStyle, true);
    label->alignment = TEXT_ALIGN_BOTTOM;
    label->AddParameter(Left, Points, k_labelLeft);
    label->AddParameter(Top, Points, k_labelTop);
    label->AddParameter(Width, Absolute, 0);
    label->AddParameter(Height, Absolute, 0);

    auto block = std::make_unique<GUIActor>();
    block->Setup(name);
    block->SetMaterial(m_eventLook);
    // Odd and even numbers take different colours, which keeps neighbouring blocks apart.
    block->SetColor(NamedColor(number % 2 == 1 ? "AccentSolid" : "AccentBrightSolid"));
    // A hold of 500 ms in a movie of 10000 takes 5 percent of the width. Without a hold that share
    // would be zero and the block invisible, so it gets a fixed width in points.
    if (hold != 0)
        block->AddParameter(Width, Relative, float(hold) / float(totalTime) * k_percent);
    else
        block->AddParameter(Width, Points, k_emptyHoldWidth);
    block->AddParameter(Height, Points, k_blockHeight);
    block->AddParameter(Top, Points, k_blockTop);
    // Relative to the whole movie, so the blocks keep their places in time when the timeline is
    // scaled.
    block->AddParameter(Left, Relative, k_percent / float(totalTime) * float(time));
    block->AddChild(std::move(label));
    timeline.AddChild(std::move(block));
}

void KeyFrameToolMenuHandler::AddSpan(Timeline& timeline, int from, int to, int totalTime)
{
    if (!m_rotationTemplate)
        return;
    std::unique_ptr<GUIActor> span = m_rotationTemplate->CloneTree();
    span->SetName(k_spanPrefix + std::to_string(from));
    span->SetColor(NamedColor("ContrastAccent"));
    // From 1500 to 3000 ms in a movie of 10000, both the left edge and the width come to 15
    // percent.
    span->SetParameter(Left, Relative, k_percent / float(totalTime) * float(from));
    span->SetParameter(Width, Relative, float(to - from) * k_percent / float(totalTime));
    timeline.AddChild(std::move(span));
}

// Runs only as part of a rebuild, so a handler that changes the move mode, playback or capture
// must mark the menus dirty for it to show. Without the logic component the move mode counts as
// off.
void KeyFrameToolMenuHandler::ShowControls()
{
    const KeyFrameToolLogic* logic = GetLogic();
    const bool moveMode = logic && logic->GetMoveMode();
    SetChecked(*m_menu, "move_keyframe_checkbox", moveMode);
    for (const char* jump : {"jump_previous_button", "jump_next_button"})
        if (GUIActor* button = m_menu->FindActor(jump))
            button->SetColor(NamedColor(moveMode ? MenuColor::k_unavailable : "Accent"));
    SetChecked(*m_menu, k_capture, KeyFrames().GetIsCapturing());
    SetChecked(*m_menu, k_pausePlay, KeyFrames().GetPlayKeyFrameSequence());
}

void KeyFrameToolMenuHandler::Update(float seconds)
{
    if (!GetCore().GetKeyFrameManager())
        return;
    // Comes before the refresh, so that a deletion completed by the hold shows in the same frame.
    m_holds.Update(m_menu, seconds, *m_tool);
    RefreshTimeline();
}

void KeyFrameToolMenuHandler::OnMenuPress(const ZR::BasicEvents::GUIPress& event)
{
    if (GetCore().GetProject())
        m_holds.Press(event.action, event.argument, event.pointer);
}

void KeyFrameToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    static const std::unordered_map<std::string, Handler> k_handlers = {
        {"keyframe_timeline_zoom", &KeyFrameToolMenuHandler::Zoom},
        {"keyframe_hold", &KeyFrameToolMenuHandler::SetHold},
        {"keyframe_pause_play", &KeyFrameToolMenuHandler::PausePlay},
        {"jump_next", &KeyFrameToolMenuHandler::JumpNext},
        {"jump_previous", &KeyFrameToolMenuHandler::JumpPrevious},
        {"move_keyframe", &KeyFrameToolMenuHandler::SetMoveMode},
        {"delete_keyframe", &KeyFrameToolMenuHandler::DeleteKeyFrame},
        {"delete_all_keyframes", &KeyFrameToolMenuHandler::ReleaseDeleteAll},
        {"360", &KeyFrameToolMenuHandler::SetSpin},
        {"keyframe_capture", &KeyFrameToolMenuHandler::Capture},
    };
    // The handlers use the menu and the manager without testing them again, so this test must stay
    // ahead of the call.
    if (!m_menu || !GetCore().GetKeyFrameManager())
        return;
    // An action that is not in the table is ignored.
    if (const auto handler = k_handlers.find(event.action); handler != k_handlers.end())
        (this->*handler->second)(event);
}

void KeyFrameToolMenuHandler::Zoom(const GUIAction& event) { SetTimelineZoom(event.value0, m_tool->IsRightHand()); }

void KeyFrameToolMenuHandler::SetHold(const GUIAction& event)
{
    if (auto* slider = m_menu->FindActor<Slider>("keyframe_hold_slider"))
        slider->SetValue(event.value0);
    SetValueLabel(*m_menu, "keyframe_hold_slider_value", ZR::Format("%.1f", event.value0));
    const auto [start, hold] = KeyFrames().GetKeyFrameTime(KeyFrameManager::MovieTrack);
    // The slider and its label have already moved, but without a key frame there is no hold to
    // change.
    if (start == -1 && hold == -1)
        return;
    // The cursor may stand anywhere within the hold, so it goes back to the key frame's start
    // before the length changes.
    KeyFrames().SetTime(start, false);
    const int step = KeyFrameToolLogic::k_stepMilliseconds;
    // The start is passed as both the old and the new time, so only the hold changes. Whole
    // division cuts it to a multiple of 100 ms: 1.26 s becomes 1200.
    KeyFrames()
        .GetKeyFrameTrack(KeyFrameManager::MovieTrack)
        ->MoveKeyFrame(start, start, int(event.value0 * 1000) / step * step);
    MarkBothDirty();
}

void KeyFrameToolMenuHandler::PausePlay(const GUIAction& event)
{
    // The button has changed its own state by now, so with nothing to play it is set back.
    if (!HasKeyFrames())
        return SetChecked(*m_menu, k_pausePlay, false);
    // Playback moves the cursor, and in move mode that would drag a key frame along.
    if (KeyFrameToolLogic* logic = GetLogic())
        logic->SetMoveMode(false);
    KeyFrames().SetPlayKeyFrameSequence(event.checked);
    MarkBothDirty();
}

void KeyFrameToolMenuHandler::JumpNext(const GUIAction&)
{
    KeyFrames().JumpTimeToKeyFrame(KeyFrameManager::MovieTrack, true);
    RefreshTimeline();
}

void KeyFrameToolMenuHandler::JumpPrevious(const GUIAction&)
{
    KeyFrames().JumpTimeToKeyFrame(KeyFrameManager::MovieTrack, false);
    RefreshTimeline();
}

void KeyFrameToolMenuHandler::SetMoveMode(const GUIAction& event)
{
    if (KeyFrameToolLogic* logic = GetLogic())
        logic->SetMoveMode(event.checked);
    MarkBothDirty();
}

void KeyFrameToolMenuHandler::DeleteKeyFrame(const GUIAction&)
{
    KeyFrames().DeleteCurrentKeyFrame(KeyFrameManager::MovieTrack);
    // Marked before the refresh, so that this menu rebuilds its blocks at once; the other hand's
    // menu does so at its own next refresh.
    MarkBothDirty();
    RefreshTimeline();
}

// The deletion itself is done by the callback given to m_holds in the constructor.
void KeyFrameToolMenuHandler::ReleaseDeleteAll(const GUIAction& event) { m_holds.Release(m_menu, event.action); }

/// Sets the spin of the key frame at the cursor, or takes it away, and records that key frame again.
void KeyFrameToolMenuHandler::SetSpin(const GUIAction& event)
{
    if (MultiplayerClient* client = GetCore().GetMultiplayerClient())
    {
        if (!event.checked)
        {
            client->UpdateRotationCount(0);
            client->UpdateRotationDirection(glm::vec3(0));
        }
        else
        {
            client->UpdateRotationCount(1);
            // An empty argument takes the direction kept by the manager, and a named axis replaces
            // it. With an argument that names no axis, the direction stays as it was while the
            // count is still 1.
            if (event.argument.empty())
                client->UpdateRotationDirection(KeyFrames().GetRotationDirection());
            else if (const std::optional axis = ParseSpinAxis(event.argument))
                client->UpdateRotationDirection(*axis);
        }
    }
    // Follows the client's updates, so that the recorded world state includes the spin just set or
    // removed.
    KeyFrames().GetKeyFrameTrack(KeyFrameManager::MovieTrack)->AddWorldStateKeyFrame(KeyFrames().GetTime(), 0, false);
    MarkBothDirty();
    RefreshTimeline();
}

void KeyFrameToolMenuHandler::Capture(const GUIAction& event)
{
    // As with playback, the button is set back when the track has no key frame to film.
    if (!HasKeyFrames())
        return SetChecked(*m_menu, k_capture, false);
    if (event.checked)
        StartCapture();
    else
        StopCapture();
    MarkBothDirty();
}

/// Takes away only the film's own receiver: a picture that is still awaited arrives, and the drone films on.
void KeyFrameToolMenuHandler::StopCapture()
{
    Core& core = GetCore();
    CaptureManager& capture = *core.GetCaptureManager();
    // The cast tells whether the present receiver is the film's; one of another type stays in
    // place.
    if (std::dynamic_pointer_cast<KeyframeCaptureReceiver>(capture.GetCaptureReceiver()))
    {
        const DroneCamera* drone = core.GetDroneCamera();
        // An enabled drone gets its own receiver back; otherwise none is left.
        capture.SetReciever(drone && drone->GetIsDroneEnabled() ? drone->GetCaptureReceiver() : nullptr);
    }
    // Done whichever receiver was found, since CanRecord in KeyFrameToolLogic refuses new key
    // frames while this flag is set.
    KeyFrames().SetIsCapturing(false);
}

void KeyFrameToolMenuHandler::StartCapture()
{
    Core& core = GetCore();
    KeyFrameManager& keyFrames = KeyFrames();
    // The cursor returns to the start before the film begins, so that filming does not depend on
    // where it stood.
    keyFrames.SetTime(0, true);
    const std::string path =
        ZR::FileSystem::GetAbsolutePath(FilmName(core.GetProject()), ZR::Location::UserVideos).string();
    // The film's length comes from GetEndTime, not from the total time by which the timeline is
    // drawn.
    StartKeyFrameFilm(core, path, keyFrames.GetEndTime());
}
