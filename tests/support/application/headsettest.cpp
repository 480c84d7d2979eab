#include "support/application/headsettest.h"

#include "qzapplication.h"
#include "toolchain/toolchain.h"
#include "zrframework/zrcamera/vrworldtransform.h"

namespace
{
/// How far ahead of a controller its tools touch things, along its -z.
constexpr float k_probeReach = 0.07f;
} // namespace

HeadsetTest::~HeadsetTest()
{
    // The application's device refers to the script until it goes.
    m_driver.reset();
}

void HeadsetTest::EnterVR(VRSelector::State device)
{
    Selector().SetRuntimes(m_headset.MakeViveRuntime(), m_headset.MakeOculusRuntime());
    if (!Selector().TrySetState(device))
        throw std::runtime_error("The scripted headset did not start");

    Step();
    ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    world.StopAnimation();
    world.SetRotation(0);
    world.SetTranslation({0, -1.5f, 0});
    // The world learns which way the head faces from the eyes that are drawn.
    RunFrames();
}

void HeadsetTest::MoveHead(glm::vec3 position)
{
    m_headset.head.position = ToRoom(position);
    Step();
}

void HeadsetTest::LookAt(glm::vec3 target)
{
    m_headset.head.orientation = ScriptedHeadset::Pose::Facing(ToRoom(target) - m_headset.head.position);
    RunFrames();
}

void HeadsetTest::MoveTip(Side hand, glm::vec3 position)
{
    m_headset.hands[hand].position += ToRoom(position) - m_headset.hands[hand].GetTip();
    Step();
}

glm::vec3 HeadsetTest::GetProbe(Side hand)
{
    const Toolchain& tools = *App().GetToolchain();
    const auto& controller = *(hand == Right ? tools.GetRightController() : tools.GetLeftController());
    return ToWorld(controller.position - k_probeReach * glm::vec3(controller.transform[2]));
}

void HeadsetTest::MoveProbe(Side hand, glm::vec3 position)
{
    m_headset.hands[hand].position += ToRoom(position) - ToRoom(GetProbe(hand));
    // Tools are updated before the device, and so see each pose a frame later.
    Step(2);
}

void HeadsetTest::PointAt(Side hand, glm::vec3 target)
{
    const glm::vec3 tip = m_headset.hands[hand].GetTip();
    m_headset.hands[hand].SetPointer(tip, ToRoom(target) - tip);
    Step();
}

void HeadsetTest::Connect(Side hand, bool connected)
{
    m_headset.hands[hand].isConnected = connected;
    Step();
}

void HeadsetTest::Press(Side hand, Button button)
{
    m_headset.hands[hand].pressed[button] = true;
    Touch(hand, button);
}

void HeadsetTest::Release(Side hand, Button button)
{
    m_headset.hands[hand].pressed[button] = false;
    Touch(hand, button, false);
}

void HeadsetTest::Tap(Side hand, Button button)
{
    Press(hand, button);
    Release(hand, button);
}

void HeadsetTest::Touch(Side hand, Button button, bool touched)
{
    m_headset.hands[hand].touched[button] = touched;
    Step();
}

void HeadsetTest::MoveStick(Side hand, glm::vec2 position)
{
    m_headset.hands[hand].stick = position;
    Touch(hand, Button::Touchpad, position != glm::vec2(0));
}

void HeadsetTest::Drag(Side hand, Button button, glm::vec3 to, int steps)
{
    const glm::vec3 from = ToWorld(m_headset.hands[hand].GetTip());
    Press(hand, button);
    for (int step = 1; step <= steps; ++step)
        MoveTip(hand, glm::mix(from, to, float(step) / float(steps)));
    // Tools are updated before the device, and so see each pose a frame later.
    Step();
    Release(hand, button);
}

Picture HeadsetTest::SeeWith(Side eye)
{
    RunFrames();
    return m_headset.eyePictures[eye];
}

glm::vec3 HeadsetTest::ToRoom(glm::vec3 world) { return GetCore().GetVRWorldTransform()->InverseTransformPoint(world); }

glm::vec3 HeadsetTest::ToWorld(glm::vec3 room) { return GetCore().GetVRWorldTransform()->TransformPoint(room); }
