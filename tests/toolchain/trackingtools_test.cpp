// The menus of the onion tracker, the point tracer, the decorator and the drawing tool.

#include "menustates/menustatemachine.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/displayviews.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using TrackingToolMenus = ToolTest;

// One layout file with the widgets a tool looks up in it by name.
struct LayoutCase
{
    const char* layout;
    /// Widgets with their actions; an empty action for one that has none.
    std::vector<std::pair<std::string, std::string>> widgets;
};
} // namespace

// Loads the layouts alone, without a headset or a tool in hand. A widget renamed in the XML, or
// given another action, fails here under its own name.
TEST_F(TrackingToolMenus, EachLayoutHasTheWidgetsAndActionsThatItsToolUses)
{
    const LayoutCase layouts[] = {
        {"OnionTrackerToolMenu.xml",
         {{"show_series_numbers_checkbox", "onion_series_numbers"},
          {"onion_trails_checkbox", "onion_trails"},
          {"color_series_checkbox", "onion_color_series"},
          {"frame_skip_slider", "onion_frame_skip"},
          {"frame_skip_value", ""},
          {"onion_color_radio_button", "select_onion_color"}}},
        {"PointTracerToolMenu.xml", {{"tracer_color_radio_button", "select_tracer_color"}}},
        {"DecoratorToolMenu.xml",
         {{"decorator_color_radio_button", "select_decorator_color"},
          {"decorator_mode_radio_button", "select_decorator_mode"},
          {"arrows_clear", "arrows_clear"},
          {"boxes_clear", "boxes_clear"}}},
        {"DrawingToolMenu.xml",
         {{"count_color_radio_button", "select_count_color"}, {"brush_radio_button", "select_brush_type"}}},
    };
    for (const auto& [layout, widgets] : layouts)
    {
        SCOPED_TRACE(layout);
        const std::unique_ptr<GUIActor> root = GUILoader::GetInstance().LoadDOC(layout);
        ASSERT_TRUE(root);
        for (const auto& [name, action] : widgets)
        {
            const GUIActor* widget = root->FindActor(name);
            ASSERT_TRUE(widget) << name;
            // Of a widget without an action, such as "frame_skip_value", only the presence is
            // checked.
            if (!action.empty())
            {
                EXPECT_EQ(widget->GetAction(), action) << name;
            }
        }
    }
}

// Goes through the four tools twice, with a "minmax" action between the rounds, and saves a menu
// and a radial picture each time: 2 x 4 x 2 = 16. The second round's names carry the suffix, as in
// "view-menu-DecoratorTool-minimised-menu".
TEST_F(TrackingToolMenus, EachMenuFitsItsTextsInBothSizes)
{
    // Set before the headset is entered, so that the whole session has this size.
    m_headset.eyeSize = glm::ivec2(900);
    Open({.frameCount = 3});
    EnterVR();
    const std::pair<const char*, const char*> tools[] = {{"OnionTrackerTool", "frame_skip_slider"},
                                                         {"PointTracerTool", "tracer_color_radio_button"},
                                                         {"DecoratorTool", "boxes_clear"},
                                                         {"DrawingTool", "brush_radio_button"}};
    for (const char* size : {"", "-minimised"})
    {
        for (const auto& [tool, widget] : tools)
        {
            // Both hands change tools together, though the pictures are of the right hand's views.
            for (const bool right : {true, false})
                GetCore().GetMenuStateMachine()->SelectTool(right, tool);
            Step();
            ExpectMenuAndRadialFit(std::string("menu-") + tool + size);
            // Each name belongs to one tool's layout, so finding it proves that the view shows
            // this tool's menu and not the one before.
            ASSERT_TRUE(FindWidget(DisplayView::ToolMenu, widget)) << tool << size;
            // Closes the menu that the check above left open. Without this, the next tool's tap on
            // Menu would close it instead of opening it.
            Tap(Right, Button::Menu);
            Step(60);
        }
        // The menu is opened for the action and closed afterwards, so that the next round starts
        // with it closed, as the first did.
        Tap(Right, Button::Menu);
        Step(60);
        GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIAction{.action = "minmax"}, 4);
        Step(90);
        Tap(Right, Button::Menu);
        Step(60);
    }
}
