/*
 * Checks what a second user of a shared session learns from the application, and what the
 * application makes of that user's data. The peer sends through `m_peer` and reads its own copy of
 * the shared values in `m_peerWorld`, while the application holds another copy in its core.
 * Updates need time to cross between the two, so the tests wait with `Until` before they rely on a
 * value. One fixture enters VR and then sets up the peer; the other opens a volume between those
 * two steps.
 */
#include "menustates/menumirror.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "statesync/worldstate.h"
#include "support/application/sessiontest.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrgui/zrguilabel.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
/// The application in a headset and one more user.
class ToolSession : public WithPeer<ToolTest>
{
protected:
    void SetUp() override
    {
        EnterVR();
        WithPeer::SetUp();
    }

    // Only the right name is awaited, so it should differ from the one sent before, or the wait
    // ends at once. A failed assertion leaves this helper but not the test that called it.
    void SetPeerTools(const std::string& left, const std::string& right)
    {
        m_peer.UpdateToolNames(left, right);
        const auto& buffer = GetCore().GetWorldState()->m_buffer;
        ASSERT_TRUE(Until(
            [&] { return buffer.GetSlot(StateSync::Sections::SecondToolNames).at(m_peer.GetUserId()) == right; }));
    }
};
} // namespace

TEST_F(ToolSession, OthersLearnOfTheToolsHandsAndRadialMenus)
{
    const int slot = Own().GetUserId();
    const auto getName = [&](auto section) { return m_peerWorld.m_buffer.GetSlot(section).at(slot); };
    EXPECT_TRUE(Until([&] { return getName(StateSync::Sections::FirstToolNames) == "transformTool"; }));
    GetCore().GetMenuStateMachine()->SelectTool(true, "Probe");
    EXPECT_TRUE(Until([&] { return getName(StateSync::Sections::SecondToolNames) == "Probe"; }));

    Tap(Left, Button::Touchpad);
    // Each user owns one bit of the mask: slot 2 gives 1u << 2, which is 4. Equality also demands
    // that no other user's bit is set.
    EXPECT_TRUE(Until([&] { return m_peerWorld.Values().areLeftRadialMenusOpen == 1u << slot; }));
    EXPECT_TRUE(
        IsAt(glm::mat4(m_peerWorld.Values().leftHandleTransforms[slot])[3], ToWorld(m_headset.hands[Left].position)));
}

TEST_F(ToolSession, AnotherUsersToolIsDrawnAndMirroredIfItsNameIsKnown)
{
    m_peer.UpdateHandleTransforms(glm::mat4(1), glm::translate(glm::mat4(1), {0, -1.2f, 1.45f}));
    SetPeerTools("transformTool", "a tool of a later version");
    const Picture without = SeeWith(Left);
    SetPeerTools("Probe", "transformTool");
    EXPECT_GT(SeeWith(Left).CountDifferent(without), 300);

    MenuMirror& mirror = GetCore().GetMenuStateMachine()->GetMirror();
    // The user whose menu is mirrored goes in the high byte and the menu in the low one, so user 2
    // gives 512 | Help.
    Own().UpdateNarrationMenuState(uint16_t(m_peer.GetUserId() << 8 | int(MenuId::Help)));
    ASSERT_TRUE(Until([&] { return mirror.IsShown(); }));
    SetPeerTools("Probe", "a tool of a later version");
    RunFrames(2);
    GUIActor& menu = *mirror.GetViews().GetActor(DisplayView::ToolMenu);
    EXPECT_EQ(menu.FindActor<Label>("ToolNameLeft")->text, "Probe");
    EXPECT_TRUE(menu.FindActor("Ping"));
    // The mirror shows the peer's "Probe" while this user's own left hand keeps its tool.
    EXPECT_EQ(Tools().GetLeftToolName(), "transformTool");
}

namespace
{
class OpenBeforeTheSession : public WithPeer<ToolTest>
{
protected:
    void SetUp() override
    {
        EnterVR();
        Open();
        WithPeer::SetUp();
    }
};

std::string OpenedInSession(const StateSync::WorldState& world)
{
    return world.m_buffer.GetSlot(StateSync::Sections::OpenedProject);
}
} // namespace

TEST_F(OpenBeforeTheSession, AVolumeOpenedBeforeOrDuringTheSessionStaysOpenAndTheSessionNamesIt)
{
    ASSERT_TRUE(GetCore().GetProject());
    const std::string name = Volume().GetProjectName();
    EXPECT_TRUE(Until([&] { return OpenedInSession(m_peerWorld) == name; }));

    // What the other user sends does not make this one follow a session without a project.
    m_peer.UpdateToolNames("transformTool", "transformTool");
    // These steps give the peer's update time to arrive, so a project closed because of it would
    // be noticed below.
    Step(30);
    Until([] { return true; });
    ASSERT_TRUE(GetCore().GetProject());

    VoxelProject& second = Open(TestVolume{.name = "second"});
    Step(30);
    EXPECT_EQ(GetCore().GetProject(), &second);
    EXPECT_TRUE(Until([&] { return OpenedInSession(m_peerWorld) == second.GetProjectName(); }));
}
