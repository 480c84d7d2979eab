/*
 * Turns the pad into a jog dial for the movie's key frame time and prints that time with the key
 * frame's number on the controller's screen. Each Update advances the dial first, moves the
 * manager's time by the resulting delta, tells the timeline menu and then draws the screen, so the
 * text shows the time after the turn. The time itself lives in the key frame manager, not here.
 */
#include "toolchain/tools/keyframe/keyframetoolscene.h"

#include "core.h"
#include "keyframes/keyframemanager.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/keyframe/keyframetoollogic.h"
#include "toolchain/tools/keyframe/keyframetoolmenuhandler.h"
#include "zrframework/zrstrings.h"

namespace
{
constexpr const char* k_screenFormat = "<b><c#60c060ff>Time (s):  </c></b>%.1f\n<b><c#6060c0ff>Frame:  </c></b>%s";
constexpr glm::vec2 k_textPosition(10, 30);

const bool k_registered = ToolchainRegistry::Register<KeyFrameToolScene>("KeyFrameToolScene");

// Signed milliseconds for one dial result; an update moves the time by one step at most, and None
// gives 0.
int DialDelta(DialTurn turn)
{
    switch (turn)
    {
    case DialTurn::Forward:
        return KeyFrameToolLogic::k_stepMilliseconds;
    case DialTurn::Backward:
        return -KeyFrameToolLogic::k_stepMilliseconds;
    case DialTurn::None:
        break;
    }
    return 0;
}
} // namespace

void KeyFrameToolScene::Init(const pugi::xml_node& component)
{
    DialScreenScene::Init(component);
    InitDial(k_dialSteps);
}

void KeyFrameToolScene::Update(float seconds)
{
    KeyFrameManager* keyFrames = GetCore().GetKeyFrameManager();
    // The dial is read before the null check, so it keeps turning even while there is no manager.
    const int delta = DialDelta(UpdateDial(seconds));
    if (!keyFrames)
        return;

    const KeyFrameToolLogic* logic = m_tool->GetComponent<KeyFrameToolLogic>();
    // In move mode the manager is called on each update, also with a delta of 0.
    if (logic && logic->GetMoveMode())
        keyFrames->SetTimeAndMoveKeyFrame(KeyFrameManager::MovieTrack, keyFrames->GetTime() + delta);
    else if (delta != 0)
        keyFrames->SetTime(keyFrames->GetTime() + delta, true);
    if (delta != 0)
        if (auto* menu = m_tool->GetComponent<KeyFrameToolMenuHandler>())
            menu->RefreshTimeline();
    ShowScreen();
}

std::string KeyFrameToolScene::GetFrameLabel() const
{
    const KeyFrameManager* keyFrames = GetCore().GetKeyFrameManager();
    if (!keyFrames)
        return "None";
    const auto [start, hold] = keyFrames->GetKeyFrameTime(KeyFrameManager::MovieTrack);
    // A start and hold of -1 together mean that no key frame lies at the current time.
    if (start == -1 && hold == -1)
        return "None";
    // Numbers count from 1 in track order: with key frames at 0, 1000 and 2500, a start of 2500
    // gives " #3 ".
    int number = 1;
    for (const auto& [time, keyHold] : keyFrames->GetKeyFrameTrack(KeyFrameManager::MovieTrack)->GetKeyFrameTimes())
    {
        if (time == start)
            return " #" + std::to_string(number) + " ";
        ++number;
    }
    return "None";
}

// Needs a manager, which Update has checked; a time of 1500 is shown as 1.5.
void KeyFrameToolScene::ShowScreen()
{
    const KeyFrameManager* keyFrames = GetCore().GetKeyFrameManager();
    const float seconds = float(keyFrames->GetTime()) * 0.001f;
    const ControllerScreen::Text text[] = {
        {ZR::Format(k_screenFormat, seconds, GetFrameLabel().c_str()), ControllerScreen::k_lineStyle, k_textPosition}};
    m_screen.Render(text, true);
}
