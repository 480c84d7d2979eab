/*
 * Drives the tool menus as a user in a headset would, and checks which hand's handler hears a
 * press. Clicks and posted actions travel through the event manager, whose group masks decide
 * which handlers receive them. What the test tools hear is gathered in `s_log`, and
 * `EavesdroppingHandler` keeps a log of its own for the extra groups it asks for. The last test
 * leaves the menus aside and builds each tool of the shipped description for both hands.
 */
#include "menustates/menustatemachine.h"
#include "toolchain/components/defaulttooldevices.h"
#include "toolchain/components/defaulttoolmenuaction.h"
#include "toolchain/components/linepointercomponent.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/toolmenuhandler.h"
#include "toolchain/toolscene.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"

#include <gmock/gmock.h>
#include <pugixml.hpp>

using testing::ElementsAre;
using ToolMenusTest = ToolTest;

namespace
{
/// Hears the wrist menu and the menu states besides its own menu.
class EavesdroppingHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    bool WantsWristMenuActions() const override { return true; }
    bool WantsMenuStateActions() const override { return true; }

    // Static because the factory makes the handlers, and a test reads the log without holding one.
    // It outlives them, so a test clears it before it starts counting.
    static inline std::vector<std::string> s_heard;

private:
    std::unique_ptr<GUIActor> LoadMenu() override
    {
        auto menu = GUILoader::GetInstance().ParseLayout("<layout><body/></layout>", "eavesdropper");
        // The caller gets the ownership; the handler keeps a plain pointer to the same menu, taken
        // before the menu is handed over.
        m_menu = menu.get();
        return menu;
    }

    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override { s_heard.push_back(event.action); }
};

// Has to run before a description names the class, since unknown classes are skipped when a tool
// is built.
const bool k_registered = ToolchainRegistry::Register<EavesdroppingHandler>("EavesdroppingHandler");
} // namespace

TEST_F(ToolMenusTest, APointingHandChoosesItsToolAndUsesThatToolsMenu)
{
    m_headset.eyeSize = glm::ivec2(900);
    EnterVR();
    Tap(Right, Button::Menu);
    Step(60);
    RunFrames();
    ASSERT_TRUE(GetCore().GetMenuStateMachine()->AreMenusOpen());

    // The hand that clicks in the tool bar is the one that gets the tool, so the right hand keeps
    // its own.
    ClickWidget(Left, DisplayView::Toolbar, "Probe");
    EXPECT_EQ(Tools().GetLeftToolName(), "Probe");
    EXPECT_EQ(Tools().GetRightToolName(), "transformTool");
    EXPECT_TRUE(FindWidget(DisplayView::Toolbar, "Probe")->FindActor("LeftToolLabel")->IsVisible());
    EXPECT_FALSE(FindWidget(DisplayView::Toolbar, "Probe")->FindActor("RightToolLabel")->IsVisible());
    LookAt({0, -0.5f, 1.2f});
    SeeWith(Left).Save("tools_toolbar");

    // Either hand may press it; the handler of the hand that holds the tool hears it.
    ClickWidget(Right, DisplayView::ToolMenu, "Ping");
    EXPECT_THAT(s_log, ElementsAre("ping left"));

    ClickWidget(Right, DisplayView::ToolMenu, "MinimizeMaximize");
    Step(120);
    EXPECT_EQ(GetCore().GetVirtualDisplay()->GetTransitionState(), VirtualDisplay::Dedicated);
    SeeWith(Left).Save("tools_toolmenu");

    ClickWidget(Left, DisplayView::Toolbar, "Transform");
    EXPECT_FALSE(FindWidget(DisplayView::ToolMenu, "Ping"));
    // The left hand has put "Probe" away, so its old handler must no longer hear an action sent to
    // that hand. The log stays at the one entry from before.
    GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIAction{"ping"}, ZR::EVENT_GROUP_LEFT_HAND);
    EXPECT_EQ(s_log.size(), 1u);
}

TEST_F(ToolMenusTest, TheWristMenuHasABoxForEachChannelThatHidesIt)
{
    m_headset.eyeSize = glm::ivec2(700);
    Open({.type = Raster::RGB8});
    EXPECT_THAT(s_log, ElementsAre("reset", "reset"));
    HideSurroundings();
    EnterVR();
    // Three channels are numbered 0 to 2, so the last box is "Checkbox2", and number 3 has neither
    // a box nor a label.
    EXPECT_TRUE(FindWidget(DisplayView::Wrist, "Checkbox2"));
    EXPECT_FALSE(FindWidget(DisplayView::Wrist, "Checkbox3") || FindWidget(DisplayView::Wrist, "Label3"));

    // The right wrist carries the menu and the left hand clicks on it. Both are placed before the
    // frames that bring the menu up to date.
    m_headset.hands[Right].position = ToRoom({-0.25f, -1.2f, 1.15f});
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({-1, 0, 0});
    MoveTip(Left, {-0.05f, -1.25f, 1.4f});
    RunFrames(2);
    // Renders anew at each call and samples the pixel where the volume's middle appears, so it
    // shows the effect of the latest click.
    const auto getVolumeColor = [this] {
        const Picture picture = RenderComplete();
        const glm::ivec2 centre = PixelOf(glm::vec3(0), picture);
        return picture.At(centre.x, centre.y);
    };
    EXPECT_GT(getVolumeColor().g, 100);
    // Box 1 belongs to the second channel: green disappears from the volume while red stays.
    ClickWidget(Left, DisplayView::Wrist, "Checkbox1");
    EXPECT_FALSE(FindWidget(DisplayView::Wrist, "Checkbox1")->GetChecked());
    EXPECT_LT(getVolumeColor().g, 10);
    EXPECT_GT(getVolumeColor().r, 100);
    LookAt({0, -1.2f, 1.2f});
    SeeWith(Right).Save("tools_wrist");

    // With a second volume attached, the wrist menu is no longer shown.
    Attach({.name = "second"});
    Step();
    EXPECT_FALSE(GetCore().GetVirtualDisplay()->IsViewVisible(DisplayView::Wrist));
}

TEST_F(ToolMenusTest, AHandlerMayAlsoHearTheWristMenuAndTheMenuStates)
{
    Tools().GetToolFactory().AddTools(R"(<tools><tool name="Eavesdropper">
        <component class="DefaultToolDevices"/> <component class="EavesdroppingHandler"/></tool></tools>)");
    EnterVR();
    // False stands for the left hand, so the handler hears the left hand's group and not the right
    // hand's.
    GetCore().GetMenuStateMachine()->SelectTool(false, "Eavesdropper");

    // Entering VR and choosing the tool may already have caused actions, which must not count.
    EavesdroppingHandler::s_heard.clear();
    const struct
    {
        // The two extra groups have the masks 1 and 32. The tool bar's mask, 2, is posted to show
        // that the handler does not simply hear everything.
        const char* action;
        uint8_t mask;
    } posts[] = {{"menu state", 1},
                 {"wrist", 32},
                 {"left hand", ZR::EVENT_GROUP_LEFT_HAND},
                 {"right hand", ZR::EVENT_GROUP_RIGHT_HAND},
                 {"tool bar", 2}};
    for (const auto& [action, mask] : posts)
        GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIAction{action}, mask);
    EXPECT_THAT(EavesdroppingHandler::s_heard, ElementsAre("menu state", "wrist", "left hand"));
}

TEST_F(ToolMenusTest, EveryShippedToolHasAllItsComponentsAndWhatTheHandsNeed)
{
    std::string xml;
    ASSERT_TRUE(ZR::FileSystem::OpenFile("Toolchain.xml").ReadAll(xml));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(xml.c_str()));
    // Without a single tool the loop below would pass with nothing checked.
    ASSERT_TRUE(document.child("tools").child("tool"));

    for (const pugi::xml_node entry : document.child("tools").children("tool"))
    {
        const std::string name = entry.attribute("name").value();
        for (const bool right : {true, false})
        {
            const ToolPtr tool = Tools().GetToolFactory().FindTool(name, right);
            ASSERT_TRUE(tool) << name;
            int count = 0;
            tool->ForEachComponent([&](ToolComponent&) { ++count; });
            // Unknown classes are dropped without an error, and so is a second scene. Comparing
            // with the number of elements in the description reveals either.
            EXPECT_EQ(count, std::ranges::distance(entry.children("component"))) << name << " lost a component";
            EXPECT_TRUE(tool->GetComponent<DefaultToolDevices>() && tool->GetComponent<ToolScene>()) << name;
            const bool pointsAtMenus = tool->GetComponent<DefaultToolMenuAction>();
            // An implication: only a tool that acts on menus needs the pointer and the swipe
            // control as well, and other tools pass.
            EXPECT_TRUE(!pointsAtMenus ||
                        (tool->GetComponent<LinePointerComponent>() && tool->GetComponent<SwipeControlComponent>()))
                << name;
        }
    }
}
