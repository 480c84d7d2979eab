/*
 * Works the menus of an open volume as a user would, with mouse and menu key, and checks the
 * effect on the render, the project, the stored settings and the state shared with peers. Most
 * tests start with `OpenMenuOf`, which writes a small volume, opens it from the main menu and then
 * opens its own menu. Some post events straight to the event manager to reach cases that a widget
 * does not offer. Input takes effect as the application steps, so the helpers step after a click
 * and the tests do so after moving the mouse or posting.
 */
#include "configsettings/configmanager.h"
#include "datalibraries/presentationlibrary.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/learningmodules/exercises.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "handheld/tablet.h"
#include "menustates/menumirror.h"
#include "menustates/menustatemachine.h"
#include "menustates/transferfunction/transferfunctionpresets.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"
#include "room/roommanager.h"
#include "room/seating.h"
#include "sphinxvoicecontroller/voicecommandevent.h"
#include "statesync/worldstate.h"
#include "support/application/volumetest.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrtextengine/textengine.h"

#include <fstream>

namespace
{
// Fixture for tests that find widgets by name in a window of fixed size. A fatal assertion in one
// of its helpers leaves that helper but not the test that called it.
class VolumeMenus : public VolumeTest
{
protected:
    VolumeMenus() { SetWindowSize({1200, 800}); }

    /// Opens it from the main menu, and then its own menu.
    void OpenMenuOf(const TestVolume& volume)
    {
        VolumeLibrary::LibraryEntry entry;
        entry.name = volume.name;
        entry.path = volume.Write().string();
        // The entry has to be in the library before the menu key is pressed, because the main
        // menu's widget for it is then clicked by name.
        GetCore().GetVolumeLibrary()->PutEntry(entry);
        PressMenuKey();
        ClickWidget(volume.name);
        PressMenuKey();
        ASSERT_TRUE(Machine().IsAtVolumeMenu());
    }

    static TestVolume ThreeChannels()
    {
        // Three soft balls, one for each channel, that fall from 1 at the centre to 0 at 12
        // voxels. Farther out the value would turn negative, such as 1 - 15 / 12 = -0.25, and is
        // cut to 0. The first ball moves one voxel along z with each frame, so the frames differ.
        const auto clouds = [](glm::ivec3 voxel, int frame) {
            const auto cloud = [&](glm::vec3 centre) { return 1 - glm::distance(glm::vec3(voxel), centre) / 12; };
            return glm::max(glm::vec4(cloud({10, 16, 12 + frame}), cloud({22, 16, 12}), cloud({16, 16, 22}), 0), 0.0f);
        };
        return {.voxels = clouds, .type = Raster::RGB8, .frameCount = 4, .name = "Embryo"};
    }

    MenuStateMachine& Machine() { return *GetCore().GetMenuStateMachine(); }
    RenderSchemes& Schemes() { return *Volume().GetRenderSchemes(); }
    // Ask for it again after an action instead of keeping the reference: ticking Surface, for one,
    // makes another render the current one.
    RenderSchemes::Render& Look() { return *Schemes().GetCurrentRender(); }
    std::string Text(const std::string& label) { return Widget<Label>(label).text; }

    // The place runs from 0 to 1 across the widget and, unlike an opacity, downwards: a click at
    // 0.85 on the histogram stands for an opacity of 0.15. Values outside that range lie beside
    // the widget.
    void Press(const std::string& widget, glm::vec2 place = glm::vec2(0.5f))
    {
        Click(WidgetPixel(Widget(widget), place));
        Step(2);
    }
};
} // namespace

TEST_F(VolumeMenus, ADraggedSliderStandsAloneAndIsSharedOnRelease)
{
    OpenMenuOf({});
    Screenshot().Save("menu-volume-single");
    // The section of the shared state that holds the shader uniforms. Comparing it before, during
    // and after the drag shows when peers get the new value.
    const auto shared = [&] {
        return GetCore().GetWorldState()->m_buffer.GetSlot(StateSync::Sections::ShaderUniforms);
    };
    const auto before = shared();

    // The pointer rests on the slider for a step before the button goes down, so the drag starts
    // on a widget that is already hovered.
    MoveMouse(WidgetPixel(Widget("Brightness"), {0.8f, 0.5f}));
    Step();
    SetMouseButton(true);
    MoveMouse(WidgetPixel(Widget("Brightness"), {0.5f, 0.5f}));
    Step();
    // Brightness runs from -19 to 4, so the middle of the slider is -7.5.
    EXPECT_NEAR(Look().FindFloat("Brightness")->value, (-19 + 4) / 2.0f, 0.1f);
    // A place of 1.1 lies beyond the right end, and the value has to stop at 4.
    MoveMouse(WidgetPixel(Widget("Brightness"), {1.1f, 0.5f}));
    Step(2);
    Screenshot().Save("menu-volume-drag");
    EXPECT_FLOAT_EQ(Look().FindFloat("Brightness")->value, 4);
    EXPECT_FALSE(Widget("Header").IsVisible());
    EXPECT_EQ(shared(), before);

    SetMouseButton(false);
    Step(2);
    EXPECT_TRUE(Widget("Header").IsVisible());
    // The release brings back what the drag had hidden, but must not reveal a panel that is not in
    // use.
    EXPECT_FALSE(Widget("LUTPanel").IsVisible());
    EXPECT_NE(shared(), before);
}

TEST_F(VolumeMenus, RangesReadInNativeIntensitiesAndFollowChangesMadeElsewhere)
{
    OpenMenuOf({});
    // The value is set on the render, past the menu, which has to pick it up in the next step. In
    // 8 bits, 0.2 * 255 = 51 and 0.8 * 255 = 204.
    Look().FindVect2("Threshold")->SetValue({0.2f, 0.8f});
    Step();
    GUIActor& row = *Widget("Threshold").GetParent();
    EXPECT_EQ(row.FindActor<Label>("SliderValueMin")->text, "51");
    EXPECT_EQ(row.FindActor<Label>("SliderValueMax")->text, "204");

    // At 0.1 the pointer is nearer to the low end, at 0.2, than to the high one, so one notch of
    // the wheel raises the low end by one intensity, from 51 to 52.
    MoveMouse(WidgetPixel(Widget("Threshold"), {0.1f, 0.5f}));
    Step();
    GetCore().GetEventManager()->Post(ZR::BasicEvents::OnScrollEvent{.delta = 1});
    Step();
    EXPECT_EQ(row.FindActor<Label>("SliderValueMin")->text, "52");
}

TEST_F(VolumeMenus, AChannelHasItsOwnValuesAndComesBackAsItWas)
{
    OpenMenuOf(ThreeChannels());
    // The widgets count channels from 1 and the arrays of the display from 0, so channel 2 is
    // index 1 below.
    Press("Channel2Button");
    DragWidget("Brightness", {0.8f, 0.5f}, {0.9f, 0.5f});
    DragWidget("Threshold", {0.02f, 0.5f}, {0.3f, 0.5f});
    // A copy, which the later changes to the render leave alone.
    const RenderSchemes::Render::Display tuned = Look().GetDisplay();
    EXPECT_GT(tuned.intensity[1], 2 * tuned.intensity[0]);
    EXPECT_GT(tuned.thresholdLow[1], tuned.thresholdLow[0]);
    EXPECT_FALSE(Widget("Channel4Button").IsEnabled());
    Press("COLORMAP");
    Screenshot().Save("menu-volume");

    Press("Channel2CheckBox");
    // Moving a slider while the channel is off must neither light it up nor tick its box again.
    DragWidget("Contrast", {0.5f, 0.5f}, {0.6f, 0.5f});
    EXPECT_LT(Look().GetDisplay().intensity[1], 1e-6f);
    EXPECT_FALSE(Widget("Channel2CheckBox").GetChecked());

    Press("Channel2CheckBox");
    // Compared exactly: the values from before the channel went off have to come back, not ones
    // worked out anew.
    EXPECT_EQ(Look().GetDisplay().intensity, tuned.intensity);
    EXPECT_EQ(Look().GetDisplay().thresholdLow, tuned.thresholdLow);
}

TEST_F(VolumeMenus, ARangeTakesItsEndsInEitherOrderForTheChosenChannelsOnly)
{
    OpenMenuOf(ThreeChannels());
    // Posts the action that a widget would send, which allows values in an order of the test's
    // choosing.
    const auto post = [&](MenuState::GUIAction event) {
        GetCore().GetEventManager()->Post(event);
        Step();
    };
    const auto threshold = [&](float first, float second) {
        post({.action = "double_slider_action", .argument = "Threshold", .value0 = first, .value1 = second});
    };
    const glm::vec2 whole = Look().FindVect2("Threshold")->value;

    post({.action = "channel_select", .argument = "2"});
    // The higher end comes first here. The smaller value, -2, must still become the low threshold
    // and -0.5 the high one, at index 1 for channel 2.
    threshold(-0.5f, -2);
    EXPECT_FLOAT_EQ(Look().FindVect4("RGBA Threshold Low")->value[1], -2);
    EXPECT_FLOAT_EQ(Look().FindVect4("RGBA Threshold High")->value[1], -0.5f);
    EXPECT_EQ(Look().FindVect2("Threshold")->value, whole);

    // Argument 0 stands for the volume as a whole, so the same pair now goes to "Threshold"
    // instead of to one channel's entry.
    post({.action = "channel_select", .argument = "0"});
    threshold(-0.5f, -2);
    EXPECT_EQ(Look().FindVect2("Threshold")->value, glm::vec2(-2, -0.5f));

    // A fraction is cut off, not rounded: 2.7 gives index 2.
    post({.action = "frameHzSlider", .value0 = 2.7f});
    EXPECT_EQ(Volume().GetFrameHzIndex(), 2);
}

TEST_F(VolumeMenus, AChannelThatWasSavedOffCanBeSwitchedOn)
{
    OpenMenuOf(ThreeChannels());
    Press("Channel1CheckBox");
    Press("Save icon");
    Press("CloseButton");
    EXPECT_FALSE(GetCore().GetProject());

    // Closing has led back to the main menu, so the volume can be clicked there at once. It comes
    // back with the channel off, as it was saved.
    ClickWidget("Embryo");
    PressMenuKey();
    ASSERT_FALSE(Widget("Channel1CheckBox").GetChecked());
    Press("Channel1CheckBox");
    // What was saved has the channel switched off, yet ticking its box has to make it visible: a
    // clear intensity and a threshold range that spans nearly everything.
    const RenderSchemes::Render::Display display = Look().GetDisplay();
    EXPECT_GT(display.intensity[0], 0.5f);
    EXPECT_GT(display.thresholdHigh[0] - display.thresholdLow[0], 0.9f);
}

TEST_F(VolumeMenus, SurfaceKeepsTheCutAndDisablesLighting)
{
    OpenMenuOf({});
    Look().EnableOption("CUT_PLANE", true, false);
    Look().EnableOption("MAXPROJECTION", true, true);
    Step();
    // Handed to the open menu's state itself, without a click on the check box.
    Machine().GetCurrentState()->EventReceiver_OnEvent(
        {.action = "checkbox_action", .argument = "SURFACE", .checked = true});
    EXPECT_EQ(Look().GetName(), "Surface");
    // Surface is another render, so the option has to be carried over from the one that was
    // current before.
    EXPECT_TRUE(Look().IsOptionEnabled("CUT_PLANE"));
    Step();
    EXPECT_FALSE(Widget("GRAD").IsEnabled());
    EXPECT_TRUE(Widget("Surface").GetChecked());
    EXPECT_TRUE(Widget("MAXPROJECTION").GetChecked()) << "an option that the render lacks keeps its check box";

    // The box is still ticked, so this press clears it. That also leaves Surface and returns to
    // the general render, with the option off there as well.
    Press("MAXPROJECTION");
    EXPECT_EQ(Look().GetName(), "MultipurposeShader");
    EXPECT_FALSE(Look().IsOptionEnabled("MAXPROJECTION"));
    EXPECT_FALSE(Widget("Surface").GetChecked());
}

TEST_F(VolumeMenus, FramesAreChosenAndSwapped)
{
    OpenMenuOf(ThreeChannels());
    // Frames count from 0, so of the four the right end of the slider is frame 3. The swap then
    // makes 0 the current frame and 3 the alternative one.
    DragWidget("FrameSlider", {0.02f, 0.5f}, {1.0f, 0.5f});
    Step();
    EXPECT_EQ(Text("Framelabel"), "<b>Frame:</b> 3 ");
    Press("SwapFrames");
    EXPECT_EQ(Volume().GetCurrentFrameId(), 0);
    EXPECT_EQ(Text("AltFrameLabel"), "<b>Alt.:</b> 3 ");
}

TEST_F(VolumeMenus, OfTwoVolumesTheControlsActOnTheChosenOne)
{
    const auto picturesShown = [&] {
        return std::pair(Widget("FirstProjectThumbnail").IsVisible(), Widget("SecondThumbnailBackground").IsVisible());
    };
    OpenMenuOf({});
    // With a single volume there is nothing to choose between, so neither picture is shown.
    EXPECT_EQ(picturesShown(), std::pair(false, false));
    PressMenuKey();
    // Attached while the menu is closed; the menu opened next has to show both volumes.
    VoxelProject& second = Attach(ThreeChannels());
    PressMenuKey();
    EXPECT_EQ(picturesShown(), std::pair(true, true));

    Press("SecondThumbnailBackground");
    Press("MAXPROJECTION");
    Screenshot().Save("menu-volume-two");
    // `Look` reads the first volume, which must stay as it was while the second one is chosen.
    EXPECT_TRUE(second.GetRenderSchemes()->GetCurrentRender()->IsOptionEnabled("MAXPROJECTION"));
    EXPECT_FALSE(Look().IsOptionEnabled("MAXPROJECTION"));

    Press("ThumbnailBackground");
    EXPECT_EQ(Text("ProjectNameLabel"), "volume");
    // Choosing the first volume again replaces the controls: those for channels are gone
    // altogether, not just hidden.
    EXPECT_FALSE(HasWidget("ChannelControls"));
}

TEST_F(VolumeMenus, TheVoiceClosesOwnMenusOneByOneButNotThroughAMirroredOne)
{
    OpenMenuOf({});
    PressMenuKey();
    // The own menus are closed at this point and the mirrored one is followed. An action posted
    // now must not change the project here.
    Machine().GetMirror().Follow(1, MenuId::VolumeActions);
    const int selected = Volume().GetShaderPreset();
    GetCore().GetEventManager()->Post(MenuState::GUIAction{.action = "shader_preset", .argument = "3"});
    EXPECT_EQ(Volume().GetShaderPreset(), selected);

    PressMenuKey();
    Press("HelpButton");
    const VoiceCmd::VoiceCommandEvent close{3, {"close"}};
    GetCore().GetEventManager()->Post(close);
    EXPECT_TRUE(Machine().IsAtVolumeMenu());
    // The step lets the first command take effect before the second. The first closes the help
    // menu and uncovers the volume's menu; the second closes that one too.
    Step();
    GetCore().GetEventManager()->Post(close);
    EXPECT_FALSE(Machine().HasMenu(MenuId::VolumeActions));
}

TEST_F(VolumeMenus, AMirroredMenuOfTheProjectFillsOnceTheProjectIsOpenHereToo)
{
    const MenuMirror& mirror = Machine().GetMirror();
    // The mirrored menu belongs to a project that is not open here yet. It counts as shown, but
    // its state has no widgets, so test `GetWidgets` before using it.
    Machine().SetMirrorMenuState(1 << 8 | int(MenuId::VolumeActions));
    RunFrames();
    ASSERT_TRUE(mirror.IsShown());
    EXPECT_FALSE(mirror.GetState()->GetWidgets());

    Open();
    RunFrames();
    ASSERT_TRUE(mirror.GetState()->GetWidgets());
    EXPECT_TRUE(mirror.GetState()->GetWidgets()->FindActor("SliderBox"));
}

TEST_F(VolumeMenus, APlugDroppedBesideAColourGivesItToItsChannel)
{
    OpenMenuOf(ThreeChannels());
    Press("ColorsButton");
    Press("colorblind_checkbox");
    EXPECT_EQ(Volume().GetColorIdForChannel(0), VoxelProject::Violet);
    EXPECT_FALSE(Widget("EndPoint4").IsVisible());

    // Drags the first channel's plug to a place measured in sizes of the colour block. Hovering,
    // pressing, moving and letting go each get a step of their own, so that none is skipped.
    const auto dropAt = [&](glm::vec2 placeInColors) {
        MoveMouse(WidgetPixel(Widget("EndPoint1")));
        Step();
        SetMouseButton(true);
        Step();
        MoveMouse(WidgetPixel(Widget("ColorsBlock"), placeInColors));
        Step();
        SetMouseButton(false);
        Step(2);
    };
    // Two widths beyond the right edge is too far away, and the channel keeps its colour. Half a
    // width to the left of the block, as in the next drop, still counts.
    dropAt({3, 0.125f});
    EXPECT_EQ(Volume().GetColorIdForChannel(0), VoxelProject::Violet);
    dropAt({-0.5f, 0.125f});
    EXPECT_EQ(Volume().GetColorIdForChannel(0), VoxelProject::Orange);
    // The check box acts on this menu's choice of colours, and the stored setting stays off.
    EXPECT_FALSE(ConfigManager::GetBoolVariable("useColorBlindMode"));
    Screenshot().Save("menu-colors");
}

TEST_F(VolumeMenus, AnchorsAreAddedMovedAndRemoved)
{
    OpenMenuOf(ThreeChannels());
    Press("COLORMAP");
    Press("TFCheckBox");
    const TransferFunction& function = *Schemes().GetTransferFunction();

    // A click on an empty spot adds an anchor. The drag that follows starts on that anchor and
    // moves it, so after the click at 0.8 there are two and not three.
    Press("TransferFunctionHistogram", {0.2f, 0.9f});
    DragWidget("TransferFunctionHistogram", {0.2f, 0.9f}, {0.25f, 0.85f});
    Press("TransferFunctionHistogram", {0.8f, 0.3f});
    ASSERT_EQ(function.GetOpacities().size(), 2u);
    EXPECT_NEAR(function.GetOpacities()[0].first, 0.25f, 0.01f);
    EXPECT_NEAR(function.GetOpacities()[0].second, 0.15f, 0.01f);
    EXPECT_FALSE(function.IsLocked());

    // Switches to removing, so the next click on the histogram takes away the anchor that it hits
    // instead of adding one.
    Press("RemoveOpacityAnchorButton");
    Press("TransferFunctionHistogram", {0.25f, 0.85f});
    ASSERT_EQ(function.GetOpacities().size(), 1u);
    EXPECT_NEAR(function.GetOpacities()[0].first, 0.8f, 0.01f);

    Press("AddColorButton");
    // A third of the way along the hue circle is pure green. The click lands on a whole pixel, so
    // the colour is compared with a small tolerance.
    Press("HueSlider", {1 / 3.0f, 0.5f});
    Press("AddButton");
    ASSERT_EQ(function.GetColors().size(), 1u);
    EXPECT_LT(glm::distance(function.GetColors()[0].second, {0, 1, 0}), 0.02f);

    Press("SliderButton");
    Screenshot().Save("menu-transfer-color");
    Press("RemoveColorButton");
    EXPECT_EQ(Widget<MultiSlider>("ColorSlider").GetHandleCount(), 0);
}

TEST_F(VolumeMenus, PresetsAreSavedAndRestored)
{
    OpenMenuOf(ThreeChannels());
    Press("COLORMAP");
    Press("TFCheckBox");
    Press("PresetsButton");
    Screenshot().Save("menu-transfer-presets");
    Click(WidgetPixel(*Widget("PresetWindow").GetChild(1)));
    RunFrames(4);
    Screenshot().Save("menu-transfer");

    const TransferFunction& function = *Schemes().GetTransferFunction();
    // A copy, to compare with after the function has been edited, saved over and restored.
    const auto shipped = function.GetOpacities();
    Press("TransferFunctionHistogram", {0.2f, 0.1f});
    Press("SavePresetButton");
    // Presets constructed afresh read what has been stored, so this checks the saved file and not
    // the menu's memory.
    EXPECT_EQ(TransferFunctionPresets().Get("Fire")->opacities, function.GetOpacities());
    EXPECT_NE(function.GetOpacities(), shipped);
    Press("DefaultPresetButton");
    EXPECT_EQ(function.GetOpacities(), shipped);

    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the presets read it. A number written as text is accepted, while a step that is no number
    // and an entry that is no object are dropped without harm to the valid one.
    std::ofstream(ZR::FileSystem::GetAbsolutePath("transferFunctionPresets.json", ZR::Location::ProgramData).string())
        << R"({"text": {"opacity": [{"step": "0.25", "value": 1}]}, "bad": {"colors": [{"step": "x"}]}, "flat": 3})";
    const TransferFunctionPresets presets;
    EXPECT_EQ(presets.Get("text")->opacities, (TransferFunction::OpacityAnchors{{0.25f, 1.0f}}));
    EXPECT_FALSE(presets.Get("bad"));
    EXPECT_FALSE(presets.Get("flat"));
}

TEST_F(VolumeMenus, ClosingTheProjectFirstEndsANarrationReplayedOverIt)
{
    OpenMenuOf({});
    NarrationPlayer& player = *GetCore().GetNarrationPlayer();
    player.RecordWithCountdown("tour");
    ASSERT_TRUE(StepUntil([&] { return player.GetState() == NarrationPlayer::Recording; }));
    Step(120);
    ASSERT_TRUE(player.StopRecording());
    player.SaveRecording();

    ASSERT_TRUE(player.Play("tour"));
    Step(10);
    ASSERT_TRUE(player.PausePlaying());
    // Whether the menu is open depends on where the replay was paused. Pressing the key regardless
    // could close the menu that the next lines need.
    if (!Machine().IsAtVolumeMenu())
        PressMenuKey();
    ASSERT_TRUE(Machine().IsAtVolumeMenu());
    Press("CloseButton");
    EXPECT_EQ(player.GetState(), NarrationPlayer::Idle);
    EXPECT_FALSE(GetCore().GetProject());
}

TEST_F(VolumeMenus, OpeningAVolumePlacesTheViewerAtTheEntranceUnlessANarrationRecords)
{
    ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    ZR::Camera& camera = *GetCore().GetCamera();
    NarrationPlayer& player = *GetCore().GetNarrationPlayer();
    const glm::vec3 away(7, 7, 7);
    for (const std::string name : {"Liver", "Kidney"})
    {
        VolumeLibrary::LibraryEntry entry;
        entry.name = name;
        entry.path = TestVolume{.name = name}.Write().string();
        GetCore().GetVolumeLibrary()->PutEntry(entry);
    }
    // Moves and turns the viewer just before the click, after any recording has begun, so that a
    // change of place can come only from opening the volume.
    const auto openFromAway = [&](const std::string& name, bool recording) {
        // Closing a volume goes back to the main menu.
        if (!Machine().IsCurrentMenu(MenuId::Main))
            PressMenuKey();
        ASSERT_TRUE(Machine().IsCurrentMenu(MenuId::Main));
        if (recording)
        {
            player.RecordWithCountdown("tour");
            ASSERT_TRUE(StepUntil([&] { return player.GetState() == NarrationPlayer::Recording; }));
        }
        world.SetTranslation(away);
        camera.SetDirection({1, 0, 0});
        ClickWidget(name);
        ASSERT_TRUE(StepUntil([&] { return GetCore().GetProject() != nullptr; }));
    };

    openFromAway("Liver", true);
    EXPECT_EQ(world.GetTranslation(), away) << "a recording keeps the viewer where the narrator stands";
    ASSERT_TRUE(player.StopRecording());
    player.DiscardRecording();
    PressMenuKey();
    ASSERT_TRUE(Machine().IsAtVolumeMenu());
    Press("CloseButton");
    ASSERT_FALSE(GetCore().GetProject());

    openFromAway("Kidney", false);
    // The entrance lies at negative y and the viewer looks along +y, which differs from both the
    // place and the direction set before.
    EXPECT_EQ(world.GetTranslation(), glm::vec3(0, -1.5f, 1.5f));
    EXPECT_EQ(camera.GetDirection(), glm::vec3(0, 1, 0));
}

TEST_F(VolumeMenus, ClosingTheProjectStopsAPresentation)
{
    OpenMenuOf({});
    LearningModule module("Read");
    module.AddExercise({1, ExerciseType::Prompt, std::make_shared<PromptExercise>(nullptr, "Read", "", 1)});
    // A presentation with a single part, a learning module with one prompt, is enough to have it
    // playing when the project closes.
    GetCore().GetPresentationLibrary()->CreatePresentationFile("Tour", "", "", 0, {}, {},
                                                               {PresentationFile::LEARNING_MODULE}, {}, {module});
    PresentationManager& presentations = *GetCore().GetPresentationManager();
    ASSERT_TRUE(presentations.PlayPresentation("Tour"));
    Step();
    ASSERT_TRUE(Machine().IsAtVolumeMenu());
    Press("CloseButton");
    EXPECT_EQ(presentations.GetState(), PresentationManager::Stopped);
    EXPECT_FALSE(GetCore().GetProject());
}

TEST_F(VolumeMenus, SettingsAreStoredAndStepWithinTheirLimits)
{
    OpenMenuOf({});
    Press("SettingsButton");
    Screenshot().Save("menu-settings-general");
    Press("check_showBoundingBox");
    EXPECT_FALSE(ConfigManager::GetBoolVariable("showBoundingBox"));

    Press("button_controllerTab");
    Press("switch_hand");
    EXPECT_EQ(Text("option_label_hand"), "Left");
    Screenshot().Save("menu-settings-controller");

    Press("button_octreeTab");
    Screenshot().Save("menu-settings-rendering");
    // The rows build on each other, so their order matters. Ten presses raise the working set to
    // its limit of 2.000, and one more comes round to 0.100. The green screen holds its name
    // against the sky box button. A chair count of 12 set at the round table is kept on going back
    // to the conference table, where one more chair comes round to 10.
    const struct
    {
        const char* button;
        int presses;
        const char* label;
        const char* text;
    } steps[] = {{"volaction_inc_workingset", 10, "label_workingset_size", "2.000 "},
                 {"volaction_inc_workingset", 1, "label_workingset_size", "0.100 "},
                 {"volaction_dec_maxdepth", 1, "label_maxdepth", "None"},
                 {"skybox_prev", 2, "label_skybox_name", "Sunset"},
                 {"check_enable_greenscreen", 1, "label_skybox_name", "Green Screen"},
                 {"skybox_next", 1, "label_skybox_name", "Green Screen"},
                 {"table_prev", 1, "chair_label", "2"},
                 {"table_next", 2, "label_table", "Conference"},
                 {"remove_chair", 1, "chair_label", "10"},
                 {"table_next", 1, "label_table", "Round Table"},
                 {"add_chair", 3, "chair_label", "12"},
                 {"table_prev", 1, "chair_label", "12"},
                 {"add_chair", 1, "chair_label", "10"}};
    for (const auto& [button, presses, label, text] : steps)
    {
        for (int press = 0; press < presses; ++press)
            Press(button);
        EXPECT_EQ(Text(label), text) << button;
    }

    // In mirror mode the button must have no effect, so the count stays at the 10 that the last
    // row left.
    GetCore().GetWorldState()->Values().isMirrorModeEnabled = true;
    Press("remove_chair");
    EXPECT_EQ(GetCore().GetRoom()->GetChairCount(), 10);

    // A table with a fixed number of chairs seats them as soon as the tab is built; the others keep theirs.
    RoomManager& room = *GetCore().GetRoom();
    const std::pair<Room::TableMode, int> tables[] = {
        {Room::NoTable, 0}, {Room::FacingChairs, 2}, {Room::RoundTable, 7}};
    for (const auto& [table, chairs] : tables)
    {
        // Seven chairs are asked for at each table. Going to another tab and back builds the tab
        // again, which corrects the count to 0 or 2 where the table fixes it and leaves 7 at the
        // round one.
        room.SetTableSeating(table);
        room.SetChairCount(7);
        Press("button_controllerTab");
        Press("button_octreeTab");
        EXPECT_EQ(room.GetChairCount(), chairs) << int(table);
    }
}

TEST_F(VolumeMenus, TheTabletIsShownBeforeTheViewerAndComparesTheChannels)
{
    OpenMenuOf(ThreeChannels());
    Tablet& tablet = *GetCore().GetTablet();
    // The state in force is bold and coloured, the other one grey; the texts swap their markup
    // when the tablet is switched.
    EXPECT_EQ(Text("TabletOffText"), "<b><c#e89c38ff>OFF</c></b>");
    EXPECT_EQ(Text("TabletOnText"), "<c#555555FF>ON</c>");
    Press("TabletIconBorder");
    ASSERT_TRUE(tablet.GetIsShown());
    EXPECT_TRUE(Widget("TabletIconBorder").GetChecked());
    EXPECT_EQ(Text("TabletOffText"), "<c#555555FF>OFF</c>");
    EXPECT_EQ(Text("TabletOnText"), "<b><c#e89c38ff>ON</c></b>");
    EXPECT_EQ(Widget<Label>("TabletOnText").fontStyle, TextEngine::GetInstance().GetFontStyleIndex("Small"));

    // The offset from the camera is projected onto its viewing direction, so a tablet behind or
    // beside the viewer would fail.
    const glm::vec3 ahead = glm::vec3(tablet.GetTransform()[3]) - GetCore().GetCamera()->GetPosition();
    EXPECT_GT(glm::dot(ahead, GetCore().GetCamera()->GetDirection()), 0.3f);

    // The tablet has to go on working with the menus closed.
    PressMenuKey();
    ASSERT_FALSE(Machine().AreMenusOpen());
    tablet.SelectTab(Tablet::ColocalizationTab);
    EXPECT_EQ(tablet.GetActiveTab(), Tablet::ColocalizationTab);
    // The comparison of the channels takes a number of frames, and the picture would lack it if it
    // were saved earlier.
    RunUntil([&] { return Volume().GetOctree()->GetIsColocReady(); });
    RunFrames(3);
    Screenshot().Save("menu-volume-colocalized");

    PressMenuKey();
    Press("TabletIconBorder");
    EXPECT_FALSE(tablet.GetIsShown());
}
