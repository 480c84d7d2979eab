/*
 * Tests the multiplayer tool in a running session with a scripted second user, and in part without
 * a session. Actions enter through posted menu events, scripted controllers or direct calls to the
 * tool's logic. Their effect is then awaited in the peer's copy of the shared world, which shows
 * that it went through the session and was not merely set here. Because that takes several steps,
 * shared values are polled with Until, while local state is checked at once. Some tests add a peer
 * written in Python, which compares fields of the shared world or supplies a head pose.
 */
#include "audio/scene/audioscene.h"
#include "common/base64.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cards/cardrecord.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "datalibraries/supplementallibrary.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/confirmationprompt.h"
#include "menustates/menustate.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "stage/confettimanager.h"
#include "stage/podium.h"
#include "statesync/istateprocessor.h"
#include "statesync/worldstate.h"
#include "support/application/sessiontest.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/pythonpeer.h"
#include "toolchain/tool.h"
#include "toolchain/tools/multiplayer/multiplayertoollogic.h"
#include "toolchain/tools/multiplayer/multiplayertoolmenuhandler.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/displayviews.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"

#include <glm/gtc/matrix_transform.hpp>

#include <bit>
#include <cmath>
#include <limits>

using ZR::BasicEvents::GUIAction;

namespace
{
// A session with one more user and the multiplayer tool in this user's right hand. The menu is
// opened by those tests that need it.
class MultiplayerToolTest : public WithPeer<ToolTest>
{
protected:
    // The tool is chosen last, once the headset is on and the session with the peer has been set
    // up.
    void SetUp() override
    {
        EnterVR();
        WithPeer::SetUp();
        GetCore().GetMenuStateMachine()->SelectTool(true, "MultiplayerTool");
        Step();
    }

    /// The hand's menu as its handler builds it, heard but not shown.
    void OpenMenu()
    {
        // The test owns the returned widgets while the handler works with them, so the menu has to
        // stay in m_menu until CloseMenu has been called.
        m_menu = Handler().OpenMenu();
        ASSERT_TRUE(m_menu);
    }

    void TearDown() override
    {
        // Closed before the session is taken down, while the tool and its handler can still be
        // reached. The widgets themselves go later, with the fixture.
        if (m_menu)
            Handler().CloseMenu();
        WithPeer::TearDown();
    }

    Tool& Hand() { return *Tools().GetHeldTool(true); }
    MultiplayerToolMenuHandler& Handler() { return *Hand().GetComponent<MultiplayerToolMenuHandler>(); }
    /// By name, or by a path of names.
    GUIActor* Find(const std::string& path)
    {
        // Follows the path one name at a time, searching each name below the widget found before
        // it. This matters for names such as "leader_icon" that are looked up within one user's
        // item. For "item_root_2/leader_icon", of 23 characters, the first name is 0 to 11 and the
        // second 12 to 23; start then becomes 24 and the loop ends. A name that is not found ends
        // it early with null, as does a menu that was not opened.
        GUIActor* found = m_menu.get();
        for (size_t start = 0; found && start <= path.size();)
        {
            // Without a further slash find gives the largest size_t, which min cuts down to the
            // end of the path.
            const size_t end = std::min(path.find('/', start), path.size());
            found = found->FindActor(path.substr(start, end - start));
            start = end + 1;
        }
        return found;
    }

    /// As the widget would post it, to the hand's menu.
    void Post(GUIAction action)
    {
        GetCore().GetEventManager()->Post(action, ZR::EVENT_GROUP_RIGHT_HAND);
        Step();
    }

    // The peer's own copy of the shared world. A value seen here has left this application and
    // reached another user.
    const StateSync::WorldValues& PeerSees() { return m_peerWorld.Values(); }
    std::string PeerItem() { return "item_root_" + std::to_string(m_peer.GetUserId()); }

    std::unique_ptr<GUIActor> m_menu;
};

/// A head at `at` that looks along `forward`.
glm::mat4 Head(glm::vec3 at, glm::vec3 forward)
{
    // A head looks along its negative z axis, so the third column is the direction backwards.
    const glm::vec3 back = -glm::normalize(forward);
    // Looking nearly straight up or down, within about 8 degrees, z would be almost parallel to
    // the view and the cross product close to zero. With y instead, a look along (0, 0, -1) gives
    // x as right and y as up.
    const glm::vec3 up = std::abs(back.z) > 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    const glm::vec3 right = glm::normalize(glm::cross(up, back));
    return {glm::vec4(right, 0), glm::vec4(glm::cross(back, right), 0), glm::vec4(back, 0), glm::vec4(at, 1)};
}

// The angle about the vertical z axis in radians, counted from x. The height of the view plays no
// part: (1, 1, -0.2) and (1, 1, 0) both give 45 degrees.
float Heading(glm::vec3 forward) { return std::atan2(forward.y, forward.x); }
} // namespace

TEST_F(MultiplayerToolTest, TheListShowsTheOthersAndTheLeaderAndTheButtonsFollow)
{
    OpenMenu();
    // The peer's item appears once the session has made the peer known, so the checks on the list
    // have to wait for it.
    ASSERT_TRUE(Until([&] { return Find(PeerItem()) != nullptr; }));
    EXPECT_EQ(Find(PeerItem())->FindParameter(GUIAnchorKind::Top)->value, 0.0f);
    EXPECT_EQ(dynamic_cast<ScrollWindow*>(Find("user_volumes_scrollwindow"))->GetInternalLength(), 165.0f);
    EXPECT_FALSE(Find("item_root_" + std::to_string(Own().GetUserId()))) << "the own user is not listed";
    EXPECT_TRUE(Find("set_teacher_button")->IsEnabled());
    // Nobody leads yet, so there is a place to take but none to give up.
    EXPECT_FALSE(Find("reset_teacher_button")->IsEnabled());
    EXPECT_TRUE(Find("disconnect_server_button")->IsEnabled());

    // The peer leads: its mark shows and nobody else can take the place.
    m_peer.UpdateNarrationMenuState(uint16_t(m_peer.GetUserId() << 8));
    ASSERT_TRUE(Until([&] {
        const GUIActor* mark = Find(PeerItem() + "/leader_icon");
        return mark && mark->IsVisible();
    }));
    EXPECT_FALSE(Find("set_teacher_button")->IsEnabled());

    // While nothing changes, the list stays as it is: not built again every frame.
    GUIActor* item = Find(PeerItem());
    Step(3);
    EXPECT_EQ(Find(PeerItem()), item) << "the same item, not a new one";
}

TEST_F(MultiplayerToolTest, SetTeacherMakesThisUserTheLeaderWithItsMenuAndResetEndsIt)
{
    OpenMenu();
    const MenuState* state = GetCore().GetMenuStateMachine()->GetCurrentState();
    // There may be no current menu state, in which case the menu part of the shared value is 0.
    const int menuId = state ? int(state->GetMenuId()) : 0;
    Post({.action = "set_teacher"});
    // The leader's slot is in the high byte and the open menu in the low one: slot 1 with menu 5
    // would be 256 + 5 = 261.
    EXPECT_TRUE(Until([&] { return PeerSees().narrationMenuState == (Own().GetUserId() * 256 + menuId); }));
    Post({.action = "reset_teacher"});
    EXPECT_TRUE(Until([&] { return PeerSees().narrationMenuState == 0; }));
}

TEST_F(MultiplayerToolTest, ScriptedControllerClicksLeadAndChooseAFace)
{
    m_headset.eyeSize = glm::ivec2(900);
    Tap(Right, Button::Menu);
    // The menu has to be open and drawn before a scripted click can find its buttons.
    Step(60);
    RunFrames();
    SeeWith(Right);
    // Brings the hand to a place beside and below the head, from which the controller then clicks
    // the widgets.
    MoveProbe(Right, GetHead() + glm::vec3(0.15f, 0.3f, -0.25f));
    ClickWidget(Right, DisplayView::ToolMenu, "set_teacher_button");
    EXPECT_TRUE(Until([&] { return int(PeerSees().GetPresenter()) == Own().GetUserId(); }));

    ClickWidget(Right, DisplayView::ToolMenu, "party_button");
    // The face is kept in this user's settings at once, and its number reaches the others through
    // the session.
    EXPECT_EQ(ConfigManager::GetIntVariable("avatarEmotion"), 4);
    EXPECT_TRUE(Until([&] { return PeerSees().userEmotions[Own().GetUserId()] == 4; }));
    RunFrames();
    ExpectViewFits(DisplayView::ToolMenu, "multiplayer-menu");
}

TEST_F(MultiplayerToolTest, AnUnknownEmotionIsNeutralAndMuteTogglesTheClient)
{
    OpenMenu();
    // A known face comes first, so that the 0 after the unknown one is a change and not the value
    // left from the start.
    Post({.action = "emotion", .argument = "happy"});
    EXPECT_EQ(ConfigManager::GetIntVariable("avatarEmotion"), 1);
    Post({.action = "emotion", .argument = "bored"});
    EXPECT_EQ(ConfigManager::GetIntVariable("avatarEmotion"), 0);

    const bool muted = Own().GetIsMuted();
    Post({.action = "mute"});
    EXPECT_NE(Own().GetIsMuted(), muted);
    // The second switch, by way of the tool's logic, undoes the first one from the menu, so the
    // client ends as it began.
    Hand().GetComponent<MultiplayerToolLogic>()->ToggleMute();
    EXPECT_EQ(Own().GetIsMuted(), muted);
    // The label names what a press would do next, so a muted user is offered "Unmute".
    EXPECT_EQ(Hand().GetComponent<RadialMenuComponent>()->GetLabel(RadialMenuComponent::Down),
              muted ? "Unmute" : "Mute");
}

TEST_F(MultiplayerToolTest, MirrorModeSeatsTenAndLeavingEndsTheSession)
{
    OpenMenu();
    Post({.action = "enable_mirror_mode", .checked = true});
    // The checkbox sets two shared values, the mode itself and the ten chairs.
    EXPECT_TRUE(Until([&] { return PeerSees().isMirrorModeEnabled && PeerSees().chairCount == 10; }));
    EXPECT_TRUE(Until([&] { return Find("enable_mirror_mode_checkbox")->GetChecked(); }));
    EXPECT_FALSE(Hand().GetComponent<MultiplayerToolLogic>()->IsDisabled());

    Post({.action = "disconnect_multiplayer"});
    EXPECT_EQ(Own().GetState(), MultiplayerClient::Off);
    EXPECT_TRUE(Hand().GetComponent<MultiplayerToolLogic>()->IsDisabled());
    // The menu drops the other users' items in a step, not at the moment of leaving.
    Step();
    EXPECT_FALSE(Find(PeerItem()));
}

TEST_F(MultiplayerToolTest, TeleportingStandsTheUserInTheOthersPlaceLookingTheirWay)
{
    OpenMenu();
    const int peer = m_peer.GetUserId();
    const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    // Sends the peer's head once and waits until this application holds the very same matrix,
    // since TeleportTo works from the shared copy.
    const auto arrives = [&](const glm::mat4& head) {
        m_peer.UpdateHeadTransform(head);
        return Until([&] { return GetCore().GetWorldState()->Values().headTransforms[peer] == head; });
    };
    const auto ownForward = [&] { return -glm::vec3(world.GetMatrix()[2]); };

    const glm::mat4 looking = Head({2, 3, 1.6f}, {1, 1, -0.2f});
    ASSERT_TRUE(arrives(looking));
    Handler().TeleportTo(peer);
    EXPECT_TRUE(IsAt(world.GetHeadPosition(), {2, 3, 1.6f}, 1e-4f));
    // The peer looks a little downwards, but only the horizontal direction is taken over, which is
    // 45 degrees here.
    EXPECT_NEAR(glm::degrees(Heading(ownForward())), glm::degrees(Heading({1, 1, 0})), 0.1f);

    // Straight down: it moves, and keeps its heading.
    const float rotation = world.GetRotation();
    // A view straight down has no horizontal part to take a heading from.
    ASSERT_TRUE(arrives(Head({-1, 0.5f, 1.7f}, {0, 0, -1})));
    Handler().TeleportTo(peer);
    EXPECT_TRUE(IsAt(world.GetHeadPosition(), {-1, 0.5f, 1.7f}, 1e-4f));
    EXPECT_EQ(world.GetRotation(), rotation);

    // A head that is not finite, or a slot nobody holds, is not gone to.
    glm::mat4 broken = looking;
    broken[3].x = std::numeric_limits<float>::quiet_NaN();
    // The lambda above cannot be used here: a NaN is not equal to itself, so its comparison would
    // not come true. The wait asks for the NaN instead, and sends the pose again on each attempt.
    ASSERT_TRUE(Until([&] {
        m_peer.UpdateHeadTransform(broken);
        return std::isnan(GetCore().GetWorldState()->Values().headTransforms[peer][3].x);
    }));
    const glm::vec3 before = world.GetHeadPosition();
    Handler().TeleportTo(peer);
    Handler().TeleportTo(31);
    // Compared exactly, because neither of the two calls may move the user at all.
    EXPECT_EQ(world.GetHeadPosition(), before);
    EXPECT_TRUE(std::isfinite(world.GetRotation()));
}

using MultiplayerToolAlone = ToolTest;

TEST_F(MultiplayerToolAlone, WithoutASessionTheToolIsGreyedOutAndLeadsNobody)
{
    EnterVR();
    GetCore().GetMenuStateMachine()->SelectTool(true, "MultiplayerTool");
    Step();
    Tool& hand = *Tools().GetHeldTool(true);
    EXPECT_TRUE(hand.GetComponent<MultiplayerToolLogic>()->IsDisabled());
    auto& handler = *hand.GetComponent<MultiplayerToolMenuHandler>();
    // Held by the test, and still alive when CloseMenu is called at the end.
    const std::unique_ptr<GUIActor> menu = handler.OpenMenu();
    ASSERT_TRUE(menu);
    GetCore().GetEventManager()->Post(GUIAction{.action = "set_teacher"}, ZR::EVENT_GROUP_RIGHT_HAND);
    Step();
    EXPECT_EQ(GetCore().GetWorldState()->Values().narrationMenuState, 0) << "no slot, no leader";
    // Without a slot in a session the user cannot lead, so the button is off and the event posted
    // above changed nothing.
    EXPECT_FALSE(menu->FindActor("set_teacher_button")->IsEnabled());
    handler.CloseMenu();
}

TEST_F(MultiplayerToolTest, WithoutASoundDeviceThereAreNoVoiceSliders)
{
    OpenMenu();
    ASSERT_TRUE(Until([&] { return Find(PeerItem()) != nullptr; }));
    // The row and the icon do exist in the item, as both are found here, but they are hidden.
    EXPECT_FALSE(Find(PeerItem() + "/user_volume_row")->IsVisible());
    EXPECT_FALSE(Find(PeerItem() + "/mute_icon")->IsVisible());
}

namespace
{
/// The pieces of every burst in flight, as drawn by an update that takes no time and nothing from the session.
size_t CountPiecesInFlight(Core& core)
{
    // The renderer's lists are emptied first, so that they hold just what the confetti manager
    // draws next. An update of zero seconds draws the pieces without moving them on. The count is
    // of vertices and works as a count of pieces because a piece is one vertex: 48 bursts of 20
    // give 960.
    core.GetGeometryRenderer()->Reset(false);
    core.GetConfettiManager()->Update(0);
    return core.GetGeometryRenderer()->GetLists().vertices.size();
}
} // namespace

TEST_F(MultiplayerToolTest, PartyModeCelebratesForEveryoneWhenTheSharedTimeComesBack)
{
    Step();
    Press(Right, Button::Touchpad);
    // With the touchpad down, moving the hand up by 0.1 points at the upper item, and the release
    // chooses it. The label is read in between to make sure which item that is.
    MoveProbe(Right, GetProbe(Right) + glm::vec3(0, 0, 0.1f));
    EXPECT_EQ(Hand().GetComponent<RadialMenuComponent>()->GetLabel(RadialMenuComponent::Up), "Party Mode");
    Release(Right, Button::Touchpad);
    EXPECT_EQ(CountPiecesInFlight(GetCore()), 0u) << "not before the session has it";

    EXPECT_TRUE(Until([&] { return PeerSees().partyMode != 0; }));
    // The user who started the party waits for the shared time like everyone else, so nothing is
    // in flight until it returns.
    EXPECT_TRUE(Until([&] { return CountPiecesInFlight(GetCore()) >= 960; })) << "once the shared time is back";
    EXPECT_NE(double{GetCore().GetWorldState()->Values().partyMode}, 0);
}

TEST_F(MultiplayerToolTest, HoldingTheTriggerSpraysConfettiThatTheOthersSeeUntilItIsLetGo)
{
    ConfettiManager& confetti = *GetCore().GetConfettiManager();
    auto& logic = *Hand().GetComponent<MultiplayerToolLogic>();
    const int own = Own().GetUserId();
    Press(Right, Button::Trigger);
    EXPECT_TRUE(logic.IsSpraying());
    // This user's own entry carries a time other than 0 while the spray lasts, and a flag that
    // tells the right hand from the left.
    EXPECT_TRUE(Until([&] { return PeerSees().confetti[own].time != 0 && PeerSees().confetti[own].flag; }))
        << "from the right hand";
    Release(Right, Button::Trigger);
    EXPECT_FALSE(confetti.GetEmitter());
    EXPECT_TRUE(Until([&] { return PeerSees().confetti[own].time == 0; }));

    // A release that this tool never hears still ends the spray, once the trigger is seen up.
    logic.OnButtonPress(Hand().GetController(), nullptr, Controller::Trigger);
    ASSERT_TRUE(logic.IsSpraying());
    Step();
    EXPECT_FALSE(logic.IsSpraying());

    // So does the grip, and taking another tool.
    Press(Right, Button::Trigger);
    Press(Right, Button::Grip);
    // The trigger is still down here, so it is the grip that ended the spray.
    EXPECT_FALSE(logic.IsSpraying());
    Release(Right, Button::Grip);
    Release(Right, Button::Trigger);
    // Both buttons were let go first, so this is a fresh press. It stays down while the other tool
    // is taken, which leaves the change of tool as the reason for the emitter to go.
    Press(Right, Button::Trigger);
    GetCore().GetMenuStateMachine()->SelectTool(true, "CutplaneTool");
    Step();
    EXPECT_FALSE(confetti.GetEmitter());
}

TEST_F(MultiplayerToolAlone, PartyModeWithoutASessionCelebratesAtOnce)
{
    EnterVR();
    GetCore().GetMenuStateMachine()->SelectTool(true, "MultiplayerTool");
    Step();
    ASSERT_EQ(CountPiecesInFlight(GetCore()), 0u);
    Tools().GetHeldTool(true)->GetComponent<MultiplayerToolLogic>()->PartyMode();
    // No step lies between the call and the count, so the bursts start within PartyMode itself
    // when there is no session to wait for.
    EXPECT_EQ(CountPiecesInFlight(GetCore()), 960u) << "48 bursts of 20";
    EXPECT_EQ(double{GetCore().GetWorldState()->Values().partyMode}, 0) << "nothing shared";
}

TEST_F(MultiplayerToolTest, TheMenuAndTheRadialMenuFit)
{
    m_headset.eyeSize = glm::ivec2(900);
    ExpectMenuAndRadialFit("multiplayer");
}

TEST_F(MultiplayerToolTest, AnotherImplementationSeesTheLeadersPlaceTheFaceAndMirrorMode)
{
    OpenMenu();
    const MenuState* state = GetCore().GetMenuStateMachine()->GetCurrentState();
    const int menuId = state ? int(state->GetMenuId()) : 0;
    Post({.action = "set_teacher"});
    Post({.action = "emotion", .argument = "party"});
    Post({.action = "enable_mirror_mode", .checked = true});

    using Values = StateSync::WorldValues;
    const int own = Own().GetUserId();
    // Each expected field is given by its byte offset in WorldValues and a value of the field's
    // own width. The faces take one byte per user, so adding the slot to the offset reaches this
    // user's entry. The casts matter, since an int would be compared over too many bytes.
    PythonPeer python(ConfigManager::GetIntVariable("serverUDP"),
                      {PythonPeer::FieldOf(offsetof(Values, narrationMenuState), uint16_t(own * 256 + menuId)),
                       PythonPeer::FieldOf(offsetof(Values, userEmotions) + own, uint8_t(4)),
                       PythonPeer::FieldOf(offsetof(Values, isMirrorModeEnabled), true),
                       PythonPeer::FieldOf(offsetof(Values, chairCount), uint8_t(10))});
    EXPECT_TRUE(python.Finish([&] {
        Step();
        m_peer.Update(k_frameSeconds);
    })) << python.GetOutput();
}

TEST_F(MultiplayerToolTest, TeleportingToAUserOfAnotherImplementationStandsTheUserInTheirPlace)
{
    OpenMenu();
    const glm::mat4 head = Head({-2, 1, 1.5f}, {0, -1, 0.3f});
    // The two users of the fixture, whose slots the application may not have heard of yet.
    const uint32_t fixture = 1u << Own().GetUserId() | 1u << m_peer.GetUserId();
    PythonPeer python(ConfigManager::GetIntVariable("serverUDP"), {}, "", std::nullopt,
                      {PythonPeer::EntryOf(IStateProcessor::HeadTransform, head)});
    int slot = -1;
    ASSERT_TRUE(Until([&] {
        // Leaves the slots that belong to neither user of the fixture. With those two in slots 1
        // and 2 the mask is 6; once a third user has slot 3 the client's slots are 14, and 14 & ~6
        // is 8, whose lowest set bit is slot 3.
        const uint32_t joined = Own().GetClientSlots() & ~fixture;
        // With no bit set countr_zero would give 32, which is not a slot, so -1 stands for nobody
        // yet.
        slot = joined ? std::countr_zero(joined) : -1;
        // The slot can be known before the head's pose has arrived, so the wait is for both.
        return slot >= 0 && GetCore().GetWorldState()->Values().headTransforms[slot] == head;
    })) << python.GetOutput();

    Handler().TeleportTo(slot);
    const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    EXPECT_TRUE(IsAt(world.GetHeadPosition(), {-2, 1, 1.5f}, 1e-4f));
    // The user's heading is -90 degrees; the upward part of the other's view is left out.
    EXPECT_NEAR(glm::degrees(Heading(-glm::vec3(world.GetMatrix()[2]))), glm::degrees(Heading({0, -1, 0})), 0.1f);
}

TEST_F(MultiplayerToolTest, AStepOfTheSlidesTurnsAPodiumShowingScenesToTheSlides)
{
    Podium& podium = *GetCore().GetPodium();
    podium.SetMode(Podium::Viewer);
    // Makes sure that the podium does not show the slides already, or the last check would prove
    // nothing.
    ASSERT_NE(GetCore().GetPreview(), podium.GetSlidePreview());
    Hand().GetComponent<MultiplayerToolLogic>()->NextSlide();
    EXPECT_EQ(podium.GetMode(), Podium::Recorder);
    EXPECT_EQ(GetCore().GetPreview(), podium.GetSlidePreview());
}

TEST_F(MultiplayerToolTest, ASlideThatIsADataCardIsOfferedInPlaceOfTheSessionItemsUntilDeclined)
{
    // Two data cards as the slides.
    const fs::path folder = ZR::FileSystem::GetAbsolutePath("supplemental", ZR::Location::ProgramData);
    fs::create_directories(folder);
    // A real, if empty, image of 8 by 8 pixels, so that the card's thumbnail can be decoded.
    const std::vector<uint8_t> png = Raster2PNG(Raster::ConstructEmpty(Raster::RGBA8, {8, 8, 1}));
    CardRecord card;
    card.m_imageDataThumbnail = Base64Encode(reinterpret_cast<const char*>(png.data()), int(png.size()));
    for (const char* name : {"a.qzc", "b.qzc"})
        ASSERT_TRUE(CardManager::SaveCardToFile(card, folder / name));
    SupplementalLibrary& library = *GetCore().GetSupplementalLibrary();
    library.ReloadLibrary();
    library.SetActiveFilesList("");
    // The two cards are all the slides there are, so the valid indices below are 0 and 1.
    ASSERT_EQ(library.GetActiveFilesList().size(), 2u);

    auto& radial = *Hand().GetComponent<RadialMenuComponent>();
    auto& logic = *Hand().GetComponent<MultiplayerToolLogic>();
    ConfirmationPrompt& prompt = *GetCore().GetConfirmationPrompt();
    EXPECT_EQ(radial.GetLabel(RadialMenuComponent::Right), "Next Slide");
    EXPECT_EQ(radial.GetLabel(RadialMenuComponent::Up), "Party Mode");

    // A push to the right is "Next Slide", as checked above, and the first such step arrives at
    // index 0.
    ChooseRadial({1, 0, 0});
    EXPECT_EQ(GetCore().GetSupplementalFileManager()->GetSlideIndex(), 0);
    EXPECT_TRUE(prompt.GetIsShown());
    EXPECT_EQ(radial.GetLabel(RadialMenuComponent::Up), "") << "the card in place of the session's items";

    // Declined, the session's items come back, and the same card is not offered again.
    logic.DeclineData();
    // The test puts the prompt away itself, so if it shows again the card has been offered a
    // second time.
    prompt.SetIsShown(false);
    Step();
    EXPECT_EQ(radial.GetLabel(RadialMenuComponent::Up), "Party Mode");
    // A tap of the touchpad without a change of slide must not bring the declined card back.
    Tap(Right, Button::Touchpad);
    Step();
    EXPECT_FALSE(prompt.GetIsShown());
    EXPECT_EQ(radial.GetLabel(RadialMenuComponent::Up), "Party Mode");

    // Another card is.
    logic.NextSlide();
    Step();
    EXPECT_EQ(GetCore().GetSupplementalFileManager()->GetSlideIndex(), 1);
    EXPECT_TRUE(prompt.GetIsShown());
    // Once it has been opened, it is not offered again.
    logic.LaunchData();
    prompt.SetIsShown(false);
    // Several steps pass on the same slide, since a repeated offer might come in any of them.
    Step(3);
    EXPECT_FALSE(prompt.GetIsShown());
    EXPECT_EQ(radial.GetLabel(RadialMenuComponent::Up), "Party Mode");
    // Past the last slide there is none, and nothing to offer.
    prompt.SetIsShown(false);
    logic.NextSlide();
    Step();
    // Index 2 is one past the second card, so there is no slide here and the session's items stay.
    EXPECT_EQ(GetCore().GetSupplementalFileManager()->GetSlideIndex(), 2);
    EXPECT_FALSE(prompt.GetIsShown());
    EXPECT_EQ(radial.GetLabel(RadialMenuComponent::Up), "Party Mode");
}
