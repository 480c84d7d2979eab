#include "configsettings/configmanager.h"
#include "menustates/menumirror.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "multiplayer/multiplayerserver.h"
#include "platform/process.h"
#include "statesync/worldstate.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrgui/zrguilabel.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
/// The application and one more user, on a server of its own.
class ToolSession : public ToolTest
{
protected:
    void SetUp() override
    {
        constexpr uint32_t k_loopback = 0x7F000001;
        ConfigManager::SetIntVariable("serverUDP", 30000 + int(Platform::GetProcessId() % 20000));
        EnterVR();
        GetCore().GetLocalServer()->Run("test");
        m_peerWorld.Reset();
        for (MultiplayerClient* client : {&Own(), &m_peer})
        {
            client->Init();
            client->Connect({.address = k_loopback}, "");
            ASSERT_TRUE(Until([&] { return client->GetUserId() >= 0; }));
        }
    }

    bool Until(const std::function<bool()>& condition)
    {
        return StepUntil([&] {
            m_peer.Update(k_frameSeconds);
            return condition();
        });
    }

    void SetPeerTools(const std::string& left, const std::string& right)
    {
        m_peer.UpdateToolNames(left, right);
        const auto& buffer = GetCore().GetWorldState()->m_buffer;
        ASSERT_TRUE(Until(
            [&] { return buffer.GetSlot(StateSync::Sections::SecondToolNames).at(m_peer.GetUserId()) == right; }));
    }

    MultiplayerClient& Own() { return *GetCore().GetMultiplayerClient(); }

    StateSync::WorldState m_peerWorld;
    MultiplayerClient m_peer{&m_peerWorld};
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
    Own().UpdateNarrationMenuState(uint16_t(m_peer.GetUserId() << 8 | int(MenuId::Help)));
    ASSERT_TRUE(Until([&] { return mirror.IsShown(); }));
    SetPeerTools("Probe", "a tool of a later version");
    RunFrames(2);
    GUIActor& menu = *mirror.GetViews().GetActor(DisplayView::ToolMenu);
    EXPECT_EQ(menu.FindActor<Label>("ToolNameLeft")->text, "Probe");
    EXPECT_TRUE(menu.FindActor("Ping"));
    EXPECT_EQ(Tools().GetLeftToolName(), "transformTool");
}
