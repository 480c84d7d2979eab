/*
 * Tests the building blocks of tool menus: buttons that act after being held, tabs, lists of
 * items, and the parsing of item numbers. The fixture supplies a menu layout, a trigger that the
 * test controls, and a table of three hold buttons whose actions are logged in `m_ran`. `Press`
 * starts a hold, and each `Update` then reads the trigger and adds the frame's time until the
 * action runs or the hold ends. The bars' widths in the menu show the progress, so most checks
 * read them back from the widgets.
 */
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace
{
/// A trigger that the test holds down, and the pulses it was given.
class HeldTrigger : public ZR::VR::FakeController
{
public:
    HeldTrigger() : FakeController("held trigger", 0) {}

    const std::vector<int>& GetButtons() override
    {
        // Rebuilt at every call from `isPressed`, so a change by the test shows in the next
        // update. The other buttons stay released.
        m_buttons.assign(Controller::ButtonCount, 0);
        m_buttons[Controller::Trigger] = isPressed ? Controller::Pressed : 0;
        return m_buttons;
    }
    // Only the strength is recorded; how many entries there are tells how often an action was
    // confirmed.
    void SetHapticPulse(float strength, int) override { pulses.push_back(strength); }

    bool isPressed = true;
    std::vector<float> pulses;

private:
    std::vector<int> m_buttons;
};

// The names follow what `MenuTabs` looks up for a tab "manual" with the text "Manual":
// "manualTab", "ManualLabel" and "manualTabContent". The countdown bars start with a relative
// width of 0 and fill to 100.
constexpr const char* k_menu = R"(<layout><body>
    <element name="manualTab" class="Button" action="manualTab"><position left.pt="0" top.pt="0" width.pt="90" height.pt="30"/>
        <element name="ActiveLine" class="Static"><position left.pt="0" top.pt="28" width.rel="100" height.pt="2"/></element></element>
    <element name="proofreadTab" class="Button" action="proofreadTab"><position left.pt="100" top.pt="0" width.pt="90" height.pt="30"/>
        <element name="ActiveLine" class="Static"><position left.pt="0" top.pt="28" width.rel="100" height.pt="2"/></element></element>
    <element name="ManualLabel" class="Label" text="x"><position left.pt="0" top.pt="40"/></element>
    <element name="ProofreadLabel" class="Label" text="x"><position left.pt="0" top.pt="60"/></element>
    <element name="manualTabContent" class="Static"><position left.pt="0" top.pt="80" width.pt="90" height.pt="90"/></element>
    <element name="proofreadTabContent" class="Static"><position left.pt="0" top.pt="80" width.pt="90" height.pt="90"/></element>
    <element name="save" class="Button" action="save"><position left.pt="0" top.pt="200" width.pt="90" height.pt="30"/>
        <element name="save_countdown" class="Static"><position left.pt="0" top.pt="0" width.rel="0" height.rel="100"/></element></element>
    <element name="clear" class="Button" action="clear"><position left.pt="0" top.pt="240" width.pt="90" height.pt="30"/>
        <element name="clear_countdown" class="Static"><position left.pt="0" top.pt="0" width.rel="0" height.rel="100"/></element></element>
    <element name="items" class="Static"><position left.pt="0" top.pt="300" width.pt="200" height.pt="300"/></element>
    </body></layout>)";

// The template for one list entry. Its delete button and progress bar have the same names in every
// copy, so they can only be told apart through the root they belong to.
constexpr const char* k_item = R"(<layout><body>
    <element name="item_root" class="Button" action="roi"><position left.pt="0" top.pt="0" width.rel="100" height.pt="90"/>
        <element name="item_name" class="Label" text=""><position left.pt="10" top.pt="40"/></element>
        <element name="delete_item" class="Button" action="delete_roi"><position right.pt="0" top.pt="0" width.pt="60" height.pt="90"/>
            <element name="delete_progress" class="Static"><position left.pt="0" top.pt="0" width.rel="0" height.rel="100"/></element></element>
    </element></body></layout>)";

class ToolMenuWidgets : public ToolTest
{
protected:
    // Owns the widget tree. A test that replaces it makes every pointer into the old tree invalid.
    std::unique_ptr<GUIActor> m_menu = GUILoader::GetInstance().ParseLayout(k_menu, "menu");
    std::shared_ptr<HeldTrigger> m_trigger = std::make_shared<HeldTrigger>();
    std::vector<std::string> m_ran;
    // What a finished hold's action reports back; false means that it could not act.
    bool m_canRun = true;

    // The actions capture the fixture, so the holds must not outlive it. The order of the table
    // counts, because the first held entry is the one that advances. The delete entry also names
    // "item_root", under which the bar of the right item is found.
    HoldButtons MakeHolds()
    {
        const auto run = [this](const char* what) {
            return [this, what](int item) {
                // Logs the action with its item: "delete7" for item 7, and "save-1" for a button
                // without an item, whose number is -1.
                m_ran.push_back(what + std::to_string(item));
                return m_canRun;
            };
        };
        return HoldButtons({{"save", "save_countdown", [] { return 1.0f; }, run("save")},
                            {"clear", "clear_countdown", [] { return 2.0f; }, run("clear")},
                            {"delete_roi", "delete_progress", [] { return 2.5f; }, run("delete"), {}, "item_root"}});
    }

    /// Holds for that many frames of 10 ms, then lets go.
    void Hold(HoldButtons& holds, int frames, bool letGo = true)
    {
        m_trigger->isPressed = true;
        for (int i = 0; i < frames; ++i)
            holds.Update(m_menu.get(), 0.01f, [this](int) { return m_trigger; });
        // The update below always runs, so without letting go it is one more held frame: 99 frames
        // become 100, or one second.
        m_trigger->isPressed = !letGo;
        holds.Update(m_menu.get(), 0.01f, [this](int) { return m_trigger; });
    }

    /// A variable's colour as a widget holds it.
    glm::vec4 AsShown(const char* variable)
    {
        // Sets the colour on a copy of a button and reads it back, so that both sides of a
        // comparison have passed through the same conversion. The copy leaves the menu's own
        // button unchanged.
        const std::unique_ptr<GUIActor> button = m_menu->FindActor("save")->CloneTree();
        button->SetColor(GUILoader::GetInstance().GetColorVariable(variable));
        return button->GetRenderProxy().GetColor();
    }

    float WidthOf(const std::string& name)
    {
        const GUIAnchor* width = m_menu->FindActor(name)->FindParameter(GUIAnchorKind::Width);
        // -1 stands for a widget without a width and cannot be mistaken for an empty bar, which
        // has 0.
        return width ? width->value : -1;
    }
};
} // namespace

TEST_F(ToolMenuWidgets, AHoldActsOnceWhenHeldPastItsTimeAndNotAtAllWhenLetGoBefore)
{
    HoldButtons holds = MakeHolds();
    ASSERT_TRUE(holds.Press("save", "", 0));
    // An action that is not in the table is refused, so the caller can handle it in another way.
    EXPECT_FALSE(holds.Press("unknown", "", 0));

    // One second in all: the bar is full, but the action has not run yet, since the time must be
    // passed and not just reached. Letting go now must empty the bar and run nothing.
    Hold(holds, 99, false);
    EXPECT_NEAR(WidthOf("save_countdown"), 100, 1.5f);
    m_trigger->isPressed = false;
    holds.Update(m_menu.get(), 0.01f, [this](int) { return m_trigger; });
    EXPECT_THAT(m_ran, ElementsAre());
    EXPECT_EQ(WidthOf("save_countdown"), 0);
    EXPECT_FALSE(holds.IsHeld("save"));

    holds.Press("save", "", 0);
    // The 101st held frame takes the hold past its second. The action runs once, with one pulse,
    // and the hold ends by itself.
    Hold(holds, 101);
    EXPECT_THAT(m_ran, ElementsAre("save-1"));
    EXPECT_THAT(m_trigger->pulses, ElementsAre(1.0f));
    EXPECT_EQ(WidthOf("save_countdown"), 0);
    EXPECT_FALSE(holds.IsHeld("save"));
}

TEST_F(ToolMenuWidgets, ALongerHoldFillsItsBarInProportionAndOnlyTheFirstHeldAdvances)
{
    HoldButtons holds = MakeHolds();
    // Pressed in the opposite order to the table, to show that the table decides and not the order
    // of pressing.
    holds.Press("clear", "", 0);
    holds.Press("save", "", 0);
    Hold(holds, 50, false);
    EXPECT_NEAR(WidthOf("save_countdown"), 50, 1.5f);
    EXPECT_EQ(WidthOf("clear_countdown"), 0) << "only the first in the table's order advances";

    // Both holds have to go, or "save" would still come first and "clear" would not advance.
    holds.CancelAll(m_menu.get());
    holds.Press("clear", "", 0);
    // These are 101 held frames, 1.01 of 2 seconds, so the bar stands at 50.5 and within the
    // tolerance of 1.
    Hold(holds, 100, false);
    EXPECT_NEAR(WidthOf("clear_countdown"), 50, 1.0f) << "half of two seconds";
    holds.Release(m_menu.get(), "clear");
    EXPECT_EQ(WidthOf("clear_countdown"), 0);
    EXPECT_THAT(m_ran, ElementsAre());
}

TEST_F(ToolMenuWidgets, AHoldThatCannotActWaitsForItsTriggerAndAMissingControllerCancels)
{
    HoldButtons holds = MakeHolds();
    m_canRun = false;
    holds.Press("save", "", 0);
    // Half a second past its time the button is still held and gives no pulse, because the action
    // returned false.
    Hold(holds, 150, false);
    EXPECT_TRUE(holds.IsHeld("save"));
    EXPECT_TRUE(m_trigger->pulses.empty());

    // The function returns no controller, as when a hand has lost its own; the hold ends and its
    // bar is emptied.
    holds.Update(m_menu.get(), 0.01f, [](int) { return ControllerPtr(); });
    EXPECT_FALSE(holds.IsHeld("save"));
    EXPECT_EQ(WidthOf("save_countdown"), 0);
}

TEST_F(ToolMenuWidgets, TabsKeepTheirSelectionThroughARebuild)
{
    MenuTabs tabs({{"manual", "Manual"}, {"proofread", "Proofread"}});
    // `Find` takes a button's action, the tab's name followed by "Tab", and gives the tab's index.
    // The bare name is not an action.
    ASSERT_EQ(tabs.Find("proofreadTab"), 1);
    EXPECT_EQ(tabs.Find("proofread"), std::nullopt);
    tabs.Select(*m_menu, 1);

    // The new tree knows nothing of the selection, so `Show` has to apply the one that `tabs`
    // remembers.
    m_menu = GUILoader::GetInstance().ParseLayout(k_menu, "menu");
    tabs.Show(*m_menu);
    const glm::vec4 selected = AsShown("Background");
    const glm::vec4 other = AsShown("FaintBackground");
    EXPECT_EQ(m_menu->FindActor<Label>("ProofreadLabel")->text, "<b><c#e89c38ff>Proofread</c></b>");
    EXPECT_EQ(m_menu->FindActor<Label>("ManualLabel")->text, "Manual");
    EXPECT_EQ(m_menu->FindActor("proofreadTab")->GetRenderProxy().GetColor(), selected);
    EXPECT_EQ(m_menu->FindActor("manualTab")->GetRenderProxy().GetColor(), other);
    // The line is drawn under the tabs that are not selected; the selected one is marked by its
    // colour and its bold label.
    EXPECT_FALSE(m_menu->FindActor("proofreadTab")->FindActor("ActiveLine")->IsVisible());
    EXPECT_TRUE(m_menu->FindActor("manualTab")->FindActor("ActiveLine")->IsVisible());
    EXPECT_TRUE(m_menu->FindActor("proofreadTabContent")->IsVisible());
    EXPECT_FALSE(m_menu->FindActor("manualTabContent")->IsVisible());
    // The hidden tab's content is disabled as well as invisible.
    EXPECT_FALSE(m_menu->FindActor("manualTabContent")->IsEnabled());
}

TEST_F(ToolMenuWidgets, ListItemsAreStackedNamedAndHeldByTheirId)
{
    const std::unique_ptr<GUIActor> item = GUILoader::GetInstance().ParseLayout(k_item, "item");
    GUIActor& list = *m_menu->FindActor("items");
    const int ids[] = {3, 7};
    // The arguments after the template are the height of an item, the ids, and the id of the
    // selected item. The callback fills in each copy.
    FillList(list, *item->FindActor("item_root"), 90, ids, 7, [](GUIActor& root, int id) {
        root.FindActor<Label>("item_name")->SetText("#" + std::to_string(id), false);
    });

    ASSERT_EQ(list.GetChildCount(), 2);
    // Each copy's root is renamed with its id, which keeps the names unique within the menu.
    GUIActor* seven = m_menu->FindActor("item_root_7");
    ASSERT_TRUE(seven && m_menu->FindActor("item_root_3"));
    // The second item starts one item height down, at 1 * 90.
    EXPECT_EQ(seven->FindParameter(GUIAnchorKind::Top)->value, 90);
    // The id is stored as text in the root and in its delete button, so a click on either tells
    // which item is meant.
    EXPECT_EQ(seven->GetArgument(), "7");
    EXPECT_EQ(seven->FindActor("delete_item")->GetArgument(), "7");
    EXPECT_EQ(seven->FindActor<Label>("item_name")->text, "#7");
    EXPECT_EQ(seven->GetRenderProxy().GetColor(), AsShown("Accent"));

    HoldButtons holds = MakeHolds();
    // The argument "7" becomes the item number, which picks the bar under "item_root_7" and is
    // later passed to the action.
    EXPECT_TRUE(holds.Press("delete_roi", "7", 0));
    Hold(holds, 100, false);
    // 101 frames are 1.01 of 2.5 seconds, a width of 40.4.
    EXPECT_NEAR(seven->FindActor("delete_progress")->FindParameter(GUIAnchorKind::Width)->value, 40, 1);
    // The hold goes on from 1.01 seconds and passes 2.5 after about 150 more frames, so 160 are
    // enough.
    Hold(holds, 160);
    EXPECT_THAT(m_ran, ElementsAre("delete7"));
    EXPECT_EQ(holds.GetHeldItem(), -1);
}

TEST(ParseIndex, TakesOnlyDecimalDigits)
{
    // The whole text must be digits: a sign, a leading space or a trailing letter gives no value,
    // and neither does an empty text. The long number is refused because it does not fit in an
    // int, which ends at 2147483647.
    const std::pair<const char*, std::optional<int>> cases[] = {{"0", 0},
                                                                {"12", 12},
                                                                {"", std::nullopt},
                                                                {"-1", std::nullopt},
                                                                {"1a", std::nullopt},
                                                                {" 1", std::nullopt},
                                                                {"+3", std::nullopt},
                                                                {"99999999999", std::nullopt},
                                                                {"nan", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseIndex(text), expected) << text;
}
