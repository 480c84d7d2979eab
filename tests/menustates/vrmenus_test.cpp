#include "core.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "handheld/tablet.h"
#include "keyframes/keyframemanager.h"
#include "keyframes/worldstatetrack.h"
#include "menustates/menustatemachine.h"
#include "menustates/menuviews.h"
#include "support/application/headsettest.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguiactor.h"

namespace
{
/// The panels that `Core` gives the display: radius, half height and half arc of the main one.
const DisplayGeometry k_geometry{1.175f, 0.4f, 0.5f};

/// The tablet's screen in the frame of its handle, which starts at the lower left corner, in metres.
constexpr glm::vec2 k_screenCorner(0.0225f, 0.01f), k_screenSize(0.415f, 0.3f);
constexpr float k_tabletAspect = 780.0f / 520.0f;

/// A user in the headset who works a volume's menus with the right hand's ray, and only with that.
class MenusInVR : public HeadsetTest
{
protected:
    MenusInVR()
    {
        m_headset.eyeSize = glm::ivec2(800);
        EnterVR();
    }

    MenuStateMachine& Machine() { return *GetCore().GetMenuStateMachine(); }
    Tablet& GetTablet() { return *GetCore().GetTablet(); }

    /// The menu button, time for the panels to fade in, and a frame that places them before the eyes.
    void PressMenuButton()
    {
        Tap(Right, Button::Menu);
        Step(40);
        RunFrames();
    }

    /// Chooses a volume of three soft clouds, one in each channel, from the main menu, and opens its own menu.
    void OpenVolumeMenu()
    {
        const auto clouds = [](glm::ivec3 voxel, int) {
            const auto cloud = [&](glm::vec3 centre) { return 1 - glm::distance(glm::vec3(voxel), centre) / 12; };
            return glm::max(glm::vec4(cloud({10, 16, 12}), cloud({22, 16, 12}), cloud({16, 16, 22}), 0), 0.0f);
        };
        const TestVolume volume{.voxels = clouds, .type = Raster::RGB8, .name = "Embryo"};
        VolumeLibrary::LibraryEntry entry;
        entry.name = volume.name;
        entry.path = volume.Write().string();
        GetCore().GetVolumeLibrary()->PutEntry(entry);

        PressMenuButton();
        ASSERT_TRUE(Machine().IsCurrentMenu(MenuId::Main));
        ClickAt(OnDisplay(DisplayView::Main, volume.name));
        ASSERT_TRUE(RunUntil([this] { return Machine().IsAtProjectRoot(); }));
        PressMenuButton();
        ASSERT_TRUE(Machine().IsAtVolumeMenu());
    }

    /// Where a widget of a panel in the room is drawn; `place` runs from (0, 0) at its lower left to (1, 1).
    glm::vec3 OnDisplay(int view, const std::string& name, glm::vec2 place = glm::vec2(0.5f))
    {
        VirtualDisplay& display = *GetCore().GetVirtualDisplay();
        GUIActor* tree = Machine().GetViews().GetActor(view);
        const GUIActor* widget = tree ? tree->FindActor(name) : nullptr;
        EXPECT_TRUE(widget) << name;
        if (!widget)
            return glm::vec3(0);

        const glm::vec2 gui = widget->GetCentre() + (2.0f * place - 1.0f) * widget->GetHalfSize();
        const glm::vec2 onPanel = gui / glm::vec2(display.GetSurface(view).aspect, 1);
        const CurvedPanel panel = k_geometry.GetPanel(view);
        const float bearing = onPanel.x * panel.halfAngle;
        const glm::vec4 local(panel.radius * std::sin(bearing), onPanel.y * panel.halfHeight,
                              -panel.radius * std::cos(bearing), 1);
        const glm::mat4 room = display.GetHandleObjectTransfrom() * glm::inverse(k_geometry.GetHandleTransform());
        return glm::vec3(room * panel.transform * local);
    }

    /// Where a widget of the tablet's screen is in the world.
    glm::vec3 OnTablet(const std::string& name, glm::vec2 place = glm::vec2(0.5f))
    {
        const GUIActor* widget = GetTablet().GetWidgets()->FindActor(name);
        EXPECT_TRUE(widget) << name;
        if (!widget)
            return glm::vec3(0);

        const glm::vec2 gui = widget->GetCentre() + (2.0f * place - 1.0f) * widget->GetHalfSize();
        const glm::vec2 onScreen = k_screenCorner + (gui / glm::vec2(k_tabletAspect, 1) + 1.0f) / 2.0f * k_screenSize;
        return glm::vec3(GetTablet().GetTransform() * glm::vec4(onScreen.x, 0, onScreen.y, 1));
    }

    void ClickAt(glm::vec3 place)
    {
        PointAt(Right, place);
        Tap(Right, Button::Trigger);
        Step();
    }

    /// Presses at the first place, moves the ray through the others and lets go at the last.
    void DragThrough(const std::vector<glm::vec3>& places)
    {
        PointAt(Right, places.front());
        Press(Right, Button::Trigger);
        for (const glm::vec3& place : places)
            PointAt(Right, place);
        Release(Right, Button::Trigger);
        Step();
    }

    /// Both rays at the floor, so that no laser dot is left on what the eyes see.
    void LookAway()
    {
        PointAt(Right, {0.3f, -1.2f, 0});
        PointAt(Left, {-0.3f, -1.2f, 0});
        RunFrames();
    }
};
} // namespace

TEST_F(MenusInVR, ARayOpensTheTransferFunctionAndDragsAnAnchorOnItsHistogram)
{
    OpenVolumeMenu();
    ClickAt(OnDisplay(DisplayView::Main, "COLORMAP"));
    ClickAt(OnDisplay(DisplayView::Main, "TFCheckBox"));
    ASSERT_TRUE(Machine().IsCurrentMenu(MenuId::TransferFunction));

    const TransferFunction& function = *Volume().GetRenderSchemes()->GetTransferFunction();
    const auto onHistogram = [this](glm::vec2 place) {
        return OnDisplay(DisplayView::Main, "TransferFunctionHistogram", place);
    };
    PointAt(Right, onHistogram({0.3f, 0.2f}));
    Press(Right, Button::Trigger);
    for (const float share : {0.25f, 0.5f, 0.75f, 1.0f})
        PointAt(Right, onHistogram(glm::mix(glm::vec2(0.3f, 0.2f), glm::vec2(0.6f, 0.7f), share)));
    EXPECT_TRUE(function.IsLocked()) << "while the anchor is held, peers cannot replace it";
    SeeWith(Left).Save("vr_transfer_function_drag");
    Release(Right, Button::Trigger);
    Step();

    ASSERT_EQ(function.GetOpacities().size(), 1u);
    EXPECT_NEAR(function.GetOpacities()[0].first, 0.6f, 0.02f);
    EXPECT_NEAR(function.GetOpacities()[0].second, 0.7f, 0.02f);
    EXPECT_FALSE(function.IsLocked());
    LookAway();
    SeeWith(Left).Save("vr_transfer_function");

    ClickAt(OnDisplay(DisplayView::Main, "ExitButton"));
    EXPECT_TRUE(Machine().IsAtVolumeMenu());
}

TEST_F(MenusInVR, AButtonIsHoveredOnlyWhileTheRayIsOnIt)
{
    OpenVolumeMenu();
    const GUIActor& colors = *Machine().GetViews().GetActor(DisplayView::Main)->FindActor("ColorsButton");
    const auto hoverAndGo = [&](glm::vec3 away) {
        PointAt(Right, OnDisplay(DisplayView::Main, "ColorsButton"));
        Step();
        EXPECT_TRUE(colors.IsHovered(0));
        PointAt(Right, away);
        Step();
        return colors.IsHovered(0);
    };
    EXPECT_FALSE(hoverAndGo({0.3f, -1.2f, 0})) << "away from the display";
    EXPECT_FALSE(hoverAndGo(OnDisplay(DisplayView::Toolbar, "Transform"))) << "onto the tool bar";
}

TEST_F(MenusInVR, TheRayCarriesAChannelsPlugToAColour)
{
    OpenVolumeMenu();
    ClickAt(OnDisplay(DisplayView::Main, "ColorsButton"));
    ASSERT_TRUE(Machine().IsCurrentMenu(MenuId::ColorSwitch));
    ASSERT_EQ(Volume().GetColorIdForChannel(0), VoxelProject::Red);
    // The key frame at the cursor takes the colour that the plug is dropped on.
    KeyFrameManager& keyFrames = *GetCore().GetKeyFrameManager();
    keyFrames.SetAreKeyFramesActive(true);
    keyFrames.GetWorldStateTrack().AddWorldStateKeyFrame(0, 0, true);

    // Row 5 of ten, a quarter of a row below its top, just left of the column.
    const glm::vec2 besideBlue(-0.05f, 1 - 5.25f / 10);
    DragThrough({OnDisplay(DisplayView::Main, "EndPoint1"), OnDisplay(DisplayView::Main, "ColorsBlock", {0.0f, 0.6f}),
                 OnDisplay(DisplayView::Main, "ColorsBlock", besideBlue)});
    EXPECT_EQ(Volume().GetColorIdForChannel(0), VoxelProject::Blue);
    EXPECT_EQ(keyFrames.GetWorldStateTrack().GetStateAt(0).Values().colorMatrix[0], VoxelProject::Blue);
    LookAway();
    SeeWith(Left).Save("vr_colour_switch");
}

TEST_F(MenusInVR, TheTabletThatTheMenuShowsIsUsedWithTheRay)
{
    OpenVolumeMenu();
    ClickAt(OnDisplay(DisplayView::Main, "TabletIconBorder"));
    ASSERT_TRUE(GetTablet().GetIsShown());
    PressMenuButton();
    ASSERT_FALSE(Machine().AreMenusOpen()) << "the tablet stays when the menus go";

    ClickAt(OnTablet("WhiteboardTab"));
    EXPECT_EQ(GetTablet().GetActiveTab(), Tablet::WhiteboardTab);
    LookAway();
    const Picture clean = SeeWith(Left);

    std::vector<glm::vec3> stroke;
    for (const float share : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        stroke.push_back(OnTablet("Whiteboard", glm::mix(glm::vec2(0.2f, 0.3f), glm::vec2(0.8f, 0.7f), share)));
    DragThrough(stroke);
    LookAway();
    const Picture drawn = SeeWith(Left);
    drawn.Save("vr_tablet_from_menu");
    EXPECT_GT(drawn.CountDifferent(clean, 24), 100);

    ClickAt(OnTablet("HistogramTab"));
    EXPECT_EQ(GetTablet().GetActiveTab(), Tablet::HistogramTab);
}
