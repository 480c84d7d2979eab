/*
 * Runs the multivariate data tool in a headset session against a small CSV table. The fixture
 * writes a volume project, imports the table into it, opens it and puts the tool in the right
 * hand. The tests then post menu events or move the probe, and compare the plot's state with what
 * the menu widgets show. Menu checks need OpenMenu after Start, because the widgets are looked up
 * by name in the open tool menu.
 */
#include "core.h"
#include "foundation/multivariateplot/mvdvisualization.h"
#include "interactiveobject/objectscene.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "statesync/worldstate.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/multivariate/multivariatedatatoollogic.h"
#include "toolchain/tools/multivariate/multivariatedatatoolmenuhandler.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"

namespace
{
using Radial = RadialMenuComponent;
using ZR::BasicEvents::GUIAction;

// A header and three rows. Five columns are one more than the four roles x, y, z and colour, so
// the last one starts without a role.
constexpr const char* k_fiveColumns = "a,b,c,d,e\n1,2,3,4,5\n2,3,1,5,4\n3,1,2,4,4\n";

class MultivariateToolTest : public ToolTest
{
protected:
    // The table goes into the project before the project is opened, so that it is there when the
    // tool is selected. An empty `csv` skips the import and leaves a project without a table.
    void Start(const std::string& csv = k_fiveColumns)
    {
        m_headset.eyeSize = glm::ivec2(900);
        const fs::path file = TestVolume{}.Write();
        if (!csv.empty())
        {
            const fs::path table = fs::path(std::getenv("HOME")) / "cells.csv";
            ZR::ReplaceFile(table, csv);
            EXPECT_TRUE(ProjectIO::OpenProject(file).ImportMultivariateDataCSV("default", table.string()));
        }
        Open(file);
        EnterVR();
        GetCore().GetMenuStateMachine()->SelectTool(true, "MultivariateDataTool");
        Step();
    }

    // The menu gets 60 steps to appear before its list is looked up. The fatal assertion is why
    // this helper returns void.
    void OpenMenu()
    {
        Tap(Right, Button::Menu);
        Step(60);
        ASSERT_TRUE(Find("variables_scrollwindow"));
    }

    Tool& Held() { return *Tools().GetHeldTool(true); }
    MVD::Visualization& Plot(MVD::DataSource source = MVD::ImportedTable)
    {
        return *Volume().GetMultivariateDataMap().at(source);
    }
    GUIActor* Find(const std::string& name) { return FindWidget(DisplayView::ToolMenu, name); }
    std::string TextOf(GUIActor& root, const std::string& label) { return root.FindActor<Label>(label)->text; }
    // The box names repeat from item to item, so the search starts at the column's own root:
    // column 3 with "color" looks for color_checkbox below item_root_3.
    bool IsChecked(int column, const std::string& box)
    {
        return Find("item_root_" + std::to_string(column))->FindActor(box + "_checkbox")->GetChecked();
    }

    /// A click on the box of the column's item, which toggles it.
    void ClickBox(int column, const std::string& role)
    {
        // The event carries the state after the click, hence the opposite of what the box shows
        // now.
        const bool checked = !IsChecked(column, role);
        Post({.action = "var_" + role, .argument = std::to_string(column), .checked = checked});
    }

    // The event goes to the right hand's group because that hand holds the tool. The step
    // afterwards lets the plot and the menu take it in before a test looks at them.
    void Post(GUIAction action)
    {
        GetCore().GetEventManager()->Post(action, ZR::EVENT_GROUP_RIGHT_HAND);
        Step();
    }
};
} // namespace

TEST_F(MultivariateToolTest, EachColumnIsAnItemWithItsNumberAndTheBoxesOfItsRole)
{
    Start();
    OpenMenu();
    EXPECT_EQ(TextOf(*Find("label_source"), "label_source"), "Annotation");
    auto& list = *dynamic_cast<ScrollWindow*>(Find("variables_scrollwindow"));
    EXPECT_EQ(list.GetChildCount(), 5);
    // That is 175 for each of the five columns.
    EXPECT_FLOAT_EQ(list.GetInternalLength(), 875);
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int column = 0; column < 5; ++column)
    {
        GUIActor& item = *Find("item_root_" + std::to_string(column));
        EXPECT_EQ(TextOf(item, "var_name"), names[column]);
        // The number shown counts from one, while the widget names and event arguments count from
        // zero.
        EXPECT_EQ(TextOf(item, "var_number"), std::to_string(column + 1) + "/5");
    }
    // The plot starts with the first four columns on x, y, z and colour.
    EXPECT_TRUE(IsChecked(0, "x"));
    EXPECT_TRUE(IsChecked(3, "color"));
    EXPECT_FALSE(IsChecked(4, "x"));
    RunFrames();
    ExpectViewFits(DisplayView::ToolMenu, "multivariate-tool");
}

TEST_F(MultivariateToolTest, TouchingAPointShowsItsRowAndTheTriggerSelectsIt)
{
    Start("x,y,z,colour\n0,0,0,-1\n1,2,1,0.5\n2,1,2,2\n");
    MVD::Visualization& plot = Plot();
    // Points count from zero without the header, so this is the row 1, 2, 1, 0.5, as the label
    // below confirms.
    const MVD::VisualizationPoint middle = plot.GetPoints()[1];
    const glm::vec3 point(middle.m_object->GetTransform()[3]);
    MoveHead(point + glm::vec3(0.1f, -0.6f, 0.1f));
    LookAt(point);
    // Either slot may hold the point. Which one it is gets read into `primary` once the touch has
    // happened.
    const auto hovered = [&] {
        return plot.GetHoveredPoint(true).Matches(middle) || plot.GetHoveredPoint(false).Matches(middle);
    };
    // The probe starts 0.1 beside the point, which shows that the hover comes from the touch and
    // was not there before.
    MoveProbe(Right, point + glm::vec3(0.1f, 0, 0));
    EXPECT_FALSE(hovered());

    MoveProbe(Right, point);
    ASSERT_TRUE(hovered());
    const bool primary = plot.GetHoveredPoint(true).m_isValid;
    EXPECT_EQ(plot.GetHoveredPoint(primary).m_label, "<c#FFFF00FF>*x: </c>1\n<c#FFFF00FF>*y: </c>2\n"
                                                     "<c#FFFF00FF>*z: </c>1\n<c#FFFF00FF>*colour: </c>0.5\n");
    const Picture labelled = SeeWith(Right);
    labelled.Save("multivariate_point_touched");
    // The same view without the label, the hand where it was.
    plot.OnPointHoverExit(primary);
    EXPECT_GT(labelled.CountDifferent(SeeWith(Right), 30), 200) << "the label is drawn";

    // The hover was ended by a direct call while the probe stayed on the point. Moving out and
    // back in starts a new one for the trigger to act on.
    MoveProbe(Right, point + glm::vec3(0.1f, 0, 0));
    MoveProbe(Right, point);
    ASSERT_TRUE(hovered());
    Tap(Right, Button::Trigger);
    EXPECT_TRUE(plot.GetSelectedPoint().Matches(middle));
}

TEST_F(MultivariateToolTest, AColumnTakesARoleFromItsHolderAndGivesUpItsOwn)
{
    Start();
    OpenMenu();
    // The slots are x, y, z and colour. Each holds a column counted from zero, or -1 when no
    // column has that role.
    ASSERT_EQ(Plot().GetAxisIndex(), glm::ivec4(0, 1, 2, 3));
    ClickBox(1, "x");
    EXPECT_EQ(Plot().GetAxisIndex(), glm::ivec4(1, -1, 2, 3));
    EXPECT_FALSE(IsChecked(0, "x")) << "a loses x";
    EXPECT_TRUE(IsChecked(1, "x"));
    EXPECT_FALSE(IsChecked(1, "y")) << "b gives up y";

    // Column c already holds z, so this click clears the box and leaves the slot at -1 instead of
    // handing it to another column.
    ClickBox(2, "z");
    EXPECT_EQ(Plot().GetAxisIndex(), glm::ivec4(1, -1, -1, 3));
    EXPECT_EQ(glm::ivec4(GetCore().GetWorldState()->Values().mvdAxisIndex), glm::ivec4(1, -1, -1, 3))
        << "the session hears of it";

    // A role that no box names, or a column beyond the table, changes nothing.
    Post({.action = "var_w", .argument = "0", .checked = true});
    Post({.action = "var_x", .argument = "9", .checked = true});
    EXPECT_EQ(Plot().GetAxisIndex(), glm::ivec4(1, -1, -1, 3));
}

TEST_F(MultivariateToolTest, ColumnsOfOneNameAreStillToldApart)
{
    Start("n,n,n\n1,2,3\n2,1,3\n");
    OpenMenu();
    // The event names the column by its index, so three equal headers do not matter: index 1 moves
    // from y to colour.
    ClickBox(1, "color");
    EXPECT_EQ(Plot().GetAxisIndex()[3], 1);
    EXPECT_EQ(Plot().GetAxisIndex()[1], -1) << "the second column gave up y";
    EXPECT_TRUE(IsChecked(1, "color"));
}

TEST_F(MultivariateToolTest, TheSourcesAreSteppedThroughInACircle)
{
    Start();
    OpenMenu();
    // From Annotation, two steps back pass None and wrap round to the far end. Three steps forward
    // return over None and Annotation and go on to Mask Statistics.
    const std::pair<const char*, const char*> steps[] = {{"previous_source", "None"},
                                                         {"previous_source", "Mask Annotation"},
                                                         {"next_source", "None"},
                                                         {"next_source", "Annotation"},
                                                         {"next_source", "Mask Statistics"}};
    for (const auto& [action, label] : steps)
    {
        Post({.action = action});
        EXPECT_EQ(TextOf(*Find("label_source"), "label_source"), label) << action;
    }
    EXPECT_EQ(Volume().GetCurrentMultivariateDataSource(), MVD::MaskStatistics);

    Post({.action = "next_source"});
    GetCore().GetMenuStateMachine()->SetToolbarDirty(true);
    Step(2);
    EXPECT_EQ(TextOf(*Find("label_source"), "label_source"), "Masks Annotations");

    // After all the switches the object scene holds the shown plot's box once, and no other.
    ObjectScene& scene = *GetCore().GetObjectScene();
    // Counts by removing until nothing is left to remove. This empties the scene of that box, so
    // the count works once for each source and has to come last in the test.
    const auto copies = [&](MVD::DataSource source) {
        int count = 0;
        while (scene.RemoveObject(Plot(source).GetBox()))
            ++count;
        return count;
    };
    EXPECT_EQ(copies(MVD::AnnotatedMasks), 1);
    for (const MVD::DataSource source : {MVD::NoSource, MVD::ImportedTable, MVD::MaskStatistics})
        EXPECT_EQ(copies(source), 0) << source;
}

TEST_F(MultivariateToolTest, OnlyTheFirstHandToUpdateRefreshesAndItClearsBothFlags)
{
    Start();
    OpenMenu();
    // The plot is changed directly, without a click, so the open menu has to learn of it through
    // the refresh flags, one for each hand. A single step must tick the box and bring both flags
    // back to 0.
    Plot().SetAxisIndex(4, 0);
    Plot().SetMenuRefreshFlags({1, 1});
    Step();
    EXPECT_TRUE(IsChecked(4, "x"));
    EXPECT_EQ(Plot().GetMenuRefreshFlags(), (std::array<uint8_t, 2>{0, 0}));
}

TEST_F(MultivariateToolTest, TheRadialItemShowsOrHidesThePlotAndTheToolNeedsAValue)
{
    Start();
    EXPECT_FALSE(Held().IsDisabled());
    // A choice is made by moving the hand while the touchpad is held and then letting go. The
    // probe returns to its starting point so that the next choice begins from the same place.
    const auto choose = [&] {
        const glm::vec3 tip = GetProbe(Right);
        Press(Right, Button::Touchpad);
        MoveProbe(Right, tip + glm::vec3(0, 0, 0.1f));
        Release(Right, Button::Touchpad);
        MoveProbe(Right, tip);
    };
    Radial& radial = *Held().GetComponent<Radial>();
    choose();
    EXPECT_FALSE(Plot().IsEnabled());
    // The label is read while the touchpad holds the menu open. Letting go without having moved
    // chooses nothing, so the plot is still hidden for the next choice.
    Press(Right, Button::Touchpad);
    EXPECT_EQ(radial.GetLabel(Radial::Up), "Show Scatter Plot");
    Release(Right, Button::Touchpad);
    Step(5);
    choose();
    EXPECT_TRUE(Plot().IsEnabled());
}

TEST_F(MultivariateToolTest, AProjectWithoutATableGreysTheToolOut)
{
    Start("");
    EXPECT_TRUE(Held().IsDisabled());
}
