// The views of the display in the headset, each saved flat (build/pictures/view-*.png) for a person to look at.

#include "datalibraries/volumelibrary.h"
#include "menustates/menustatemachine.h"
#include "support/graphics/textfit.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgui/zrguiactor.h"

using ViewLayouts = ToolTest;

// Walks from the main menu into a volume and checks the views on the way, each after frames have
// drawn it. The radial menu comes last, since it needs another tool in the hand.
TEST_F(ViewLayouts, EveryViewInTheHeadsetFitsItsTexts)
{
    VolumeLibrary::LibraryEntry entry;
    entry.name = "cells";
    // A real file is written, because the entry is clicked below and the volume then opened from
    // this path.
    entry.path = TestVolume{.type = Raster::RGB8}.Write().string();
    GetCore().GetVolumeLibrary()->PutEntry(entry);
    EnterVR();
    // The first round saves the main menu and chooses the volume in it. The second only taps Menu
    // and draws again, after which the volume menu must be the current state.
    for (const bool opening : {true, false})
    {
        Tap(Right, Button::Menu);
        Step(60);
        RunFrames();
        if (!opening)
            continue;
        ExpectViewFits(DisplayView::Main, "main-menu");
        ClickWidget(Right, DisplayView::Main, "cells");
    }
    ASSERT_TRUE(GetCore().GetMenuStateMachine()->IsAtVolumeMenu());

    const std::pair<int, const char*> views[] = {{DisplayView::Main, "volume-menu"},
                                                 {DisplayView::Toolbar, "toolbar"},
                                                 {DisplayView::ToolMenu, "tool-menu"},
                                                 {DisplayView::Wrist, "wrist"}};
    for (const auto& [view, picture] : views)
        ExpectViewFits(view, picture);

    // The shipped tools have no radial menu yet.
    GetCore().GetMenuStateMachine()->SelectTool(true, "Probe");
    Tap(Right, Button::Touchpad);
    RunFrames();
    ExpectViewFits(DisplayView::RightRadial, "radial");
}

// An RGB volume has three channels, hence the names from "Checkbox0" and "Label0" up to 2.
TEST_F(ViewLayouts, TheWristMenuNumbersEachChannelUnderItsBox)
{
    Open({.type = Raster::RGB8});
    EnterVR();
    RunFrames();
    GUIActor& wrist = *GetCore().GetMenuStateMachine()->GetViews().GetActor(DisplayView::Wrist);
    for (const std::string channel : {"0", "1", "2"})
    {
        const glm::vec2 box = wrist.FindActor("Checkbox" + channel)->GetCentre();
        const GUIActor& number = *wrist.FindActor("Label" + channel);
        EXPECT_NEAR(number.GetCentre().x, box.x, 0.01f) << channel;
        // Larger y is higher in the view, so a number under its box has the smaller one.
        EXPECT_LT(number.GetCentre().y, box.y) << channel;
    }
}
