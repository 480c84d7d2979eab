// Every menu at the smallest window it is made for, with its texts measured as the text engine lays them out. Each
// state is also saved as a picture (build/pictures/layout-*.png) for a person to look at.

#include "configsettings/configmanager.h"
#include "datalibraries/volumelibrary.h"
#include "menustates/menustatemachine.h"
#include "support/application/volumetest.h"
#include "support/graphics/textfit.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguilabel.h"

namespace
{
// Brings the application into one state after another and checks each with ExpectMenuFits. The
// window size is set in the constructor, before a test opens its first menu.
class MenuLayouts : public VolumeTest
{
protected:
    MenuLayouts() { SetWindowSize({1200, 800}); }

    MenuStateMachine& Machine() { return *GetCore().GetMenuStateMachine(); }

    void AddToLibrary(const std::string& name, const fs::path& path)
    {
        VolumeLibrary::LibraryEntry entry;
        entry.name = name;
        entry.path = path.string();
        GetCore().GetVolumeLibrary()->PutEntry(entry);
    }

    void Press(const std::string& widget, glm::vec2 place = glm::vec2(0.5f))
    {
        // The widget is looked up at each press, so one that a menu has rebuilt is found where it
        // is now. The two frames after the click let its effect show before the next lookup.
        Click(WidgetPixel(Widget(widget), place));
        Step(2);
    }

    /// No text of the menu on top runs past what it is written on or into another text, and there is a picture.
    void ExpectMenuFits(const std::string& picture)
    {
        // Puts the picture's name into every failure reported below, which tells the many states
        // of one test apart.
        SCOPED_TRACE(picture);
        // The picture is saved before the check, so a layout that fails it can be looked at too.
        Screenshot().Save("layout-" + picture);
        const GUIActor* root = Machine().GetCurrentState()->GetWidgets();
        // Leaves only this method when the menu on top has no widgets. The test itself continues
        // with its next state.
        ASSERT_TRUE(root);
        ExpectTextsFit(*root, GetCore().GetVirtualDisplay()->GetDPI());
    }
};

// Each cloud is 1 at its centre and reaches 0 at a distance of 12 voxels, one for each colour
// channel. The first moves one voxel along z with each frame; the maximum with 0 cuts off the
// negative values outside.
glm::vec4 ThreeClouds(glm::ivec3 voxel, int frame)
{
    const auto cloud = [&](glm::vec3 centre) { return 1 - glm::distance(glm::vec3(voxel), centre) / 12; };
    return glm::max(glm::vec4(cloud({10, 16, 12 + frame}), cloud({22, 16, 12}), cloud({16, 16, 22}), 0), 0.0f);
}
} // namespace

TEST_F(MenuLayouts, TheMainMenuAndHelp)
{
    PressMenuKey();
    ExpectMenuFits("main-empty");

    AddToLibrary("Embryo, day 3", TestVolume{.name = "embryo"}.Write());
    AddToLibrary("Kidney glomeruli, cleared, left lobe, second staining", TestVolume{.name = "kidney"}.Write());
    AddToLibrary("2 retina", TestVolume{.name = "retina"}.Write());
    GetCore().GetVolumeLibrary()->AddFolder("Zebrafish");
    // The menu has been open since before the entries were added, so the list is opened anew to
    // contain them.
    App().OpenProjectList();
    // Five frames of 0.11 seconds give the menu about half a second to settle before it is
    // measured.
    Step(5, 0.11f);
    ExpectMenuFits("main-grid");

    Press("ButtonIconCheckBox");
    ExpectMenuFits("main-list");
    const std::string longName = "Kidney glomeruli, cleared, left lobe, second staining";
    // The label holds the name in full, neither shortened nor broken into lines.
    EXPECT_EQ(Widget(longName).GetParent()->FindActor<Label>("ButtonLabel")->text, longName) << "a row has room for it";
    Press("SortNameCheckBox");
    Press("SelectMultipleCheckBox");
    Press("Embryo, day 3");
    Press("2 retina");
    ExpectMenuFits("main-compare");

    Press("HelpButton");
    ASSERT_TRUE(Machine().IsCurrentMenu(MenuId::Help));
    ExpectMenuFits("help");
}

TEST_F(MenuLayouts, TheMenusOfAVolume)
{
    // Three channels give the menu its channel controls something to show, and four frames do the
    // same for the playback controls.
    AddToLibrary("Embryo", TestVolume{.voxels = ThreeClouds, .type = Raster::RGB8, .frameCount = 4}.Write());
    PressMenuKey();
    Press("Embryo");
    PressMenuKey();
    ASSERT_TRUE(Machine().IsAtVolumeMenu());
    ExpectMenuFits("volume");

    Press("Channel2Button");
    ExpectMenuFits("volume-channel");
    Press("Surface");
    ExpectMenuFits("volume-surface");
    Press("COLORMAP");
    ExpectMenuFits("volume-colormap");
    // Gathers every checked palette, so that two at once are noticed as well as none.
    std::vector<const GUIActor*> chosen;
    Widget("LUTList").ForEachChild([&](GUIActor* palette) {
        if (palette->GetChecked())
            chosen.push_back(palette);
    });
    // Fatal because the next line reads the first element.
    ASSERT_EQ(chosen.size(), 1u) << "the list shows which map colours the volume";
    EXPECT_TRUE(Widget("LUTList").GetRect().Contains(chosen[0]->GetCentre())) << "and scrolls to it";

    Press("ColorsButton");
    ExpectMenuFits("colors");
    // Leaves the colours for the volume's menu, where the checkbox pressed next is found.
    Press("ExitButton");

    Press("TFCheckBox");
    ExpectMenuFits("transfer-empty");
    Press("PresetsButton");
    ExpectMenuFits("transfer-presets");
    // Takes a preset, so that the function has colours; the slider button pressed further down
    // opens one of them for editing.
    Click(WidgetPixel(*Widget("PresetWindow").GetChild(1)));
    RunFrames(4);
    ExpectMenuFits("transfer");
    Press("AddColorButton");
    ExpectMenuFits("transfer-add-color");
    Press("CancelButton");
    Press("SliderButton");
    ExpectMenuFits("transfer-edit-color");
    Press("CancelButton");
    Press("ExitButton");

    Press("SettingsButton");
    ExpectMenuFits("settings-general");
    // The general tab is the one open at first and is checked above. The others are reached by
    // their buttons, such as "button_octreeTab".
    for (const std::string tab : {"octree", "capture", "audio", "controller"})
    {
        Press("button_" + tab + "Tab");
        ExpectMenuFits("settings-" + tab);
    }
}

TEST_F(MenuLayouts, TheMenuOfTwoComparedVolumes)
{
    AddToLibrary("before", TestVolume{.voxels = ThreeClouds, .type = Raster::RGB8, .name = "before"}.Write());
    PressMenuKey();
    Press("before");
    // The second volume is attached while the first is open and the menus are closed. The menu key
    // then opens the menu for the two together.
    Attach(TestVolume{.voxels = ThreeClouds, .type = Raster::RGB8, .name = "after"});
    PressMenuKey();
    ASSERT_TRUE(Machine().IsAtVolumeMenu());
    ExpectMenuFits("volume-compared");
}
