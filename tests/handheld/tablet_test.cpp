/*
 * Checks the tablet by pointing scripted hands at places on its screen and reading back its state,
 * its labels or a picture of it. The fixture opens a volume, places the tablet and turns screen
 * coordinates into points of the room, which the helpers aim at, click or draw through. Pictures
 * are compared only after both rays have left the screen, since their dots would count as
 * differences. The last test opens a volume of its own with several channels.
 */
#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "handheld/handheldtest.h"
#include "handheld/tablet.h"
#include "qzapplication.h"
#include "support/graphics/textfit.h"
#include "toolchain/toolchain.h"
#include "zrframework/zrgui/zrguilabel.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace
{
/// The screen's lower left corner, in the handle's frame.
constexpr glm::vec3 k_screenCorner(0.0225f, 0, 0.01f);
constexpr glm::vec2 k_screenSize(0.415f, 0.3f);
/// In the screen's coordinates.
constexpr glm::vec2 k_clearButton(0.86f, 0.85f);
/// That of the screen's widgets.
constexpr glm::ivec2 k_screenDpi(72);

/// A tablet 0.6 m before the eyes, upright and facing them, on an open volume.
class TabletTest : public HandHeldTest
{
protected:
    TabletTest()
    {
        Open();
        m_tablet.SetTransform(glm::translate(glm::mat4(1), m_corner));
        m_tablet.SetIsShown(true);
        Step();
    }

    /// Where a point of the screen is in the world, from (-1, -1) at its lower left to (1, 1).
    glm::vec3 OnScreen(glm::vec2 place) const
    {
        // Maps -1..1 to 0..1 and then to metres. The centre (0, 0) gives (0.2075, 0.15), which
        // with the two corners added is (0, -0.9, 1.36) in the room. The sum has no rotation, so
        // it holds only while the tablet's transform is a plain translation by m_corner.
        const glm::vec2 offset = (place + 1.0f) / 2.0f * k_screenSize;
        return m_corner + k_screenCorner + glm::vec3(offset.x, 0, offset.y);
    }

    TabletIntersection Aim(Side hand, glm::vec2 place)
    {
        // The hand is turned first, because the intersection is taken from the controller as it
        // stands at the call.
        PointAt(hand, OnScreen(place));
        const Toolchain& tools = *App().GetToolchain();
        return m_tablet.GetIntersection(hand == Right ? tools.GetRightController() : tools.GetLeftController());
    }

    /// Presses the trigger with the ray at one place, moves it through the others and lets go at the last.
    void Draw(Side hand, std::initializer_list<glm::vec2> places)
    {
        // The list must not be empty. The ray is on the first place before the trigger goes down,
        // so the stroke starts there and not where the hand pointed earlier; the loop then visits
        // that place once more, which adds no length.
        PointAt(hand, OnScreen(*places.begin()));
        Press(hand, Button::Trigger);
        for (const glm::vec2 place : places)
            PointAt(hand, OnScreen(place));
        Release(hand, Button::Trigger);
    }

    void Click(Side hand, glm::vec2 place)
    {
        PointAt(hand, OnScreen(place));
        Tap(hand, Button::Trigger);
    }

    /// Both rays at the floor, and a frame drawn, which shows the last laser dots.
    void LookAway()
    {
        PointAt(Right, {0.3f, -1.2f, 0});
        PointAt(Left, {-0.3f, -1.2f, 0});
        RunFrames();
    }

    /// Where the tabs are, in the screen's coordinates.
    static glm::vec2 TabPlace(int tab) { return {-0.7f + 0.57f * float(tab), 0.85f}; }

    Tablet& m_tablet = *GetCore().GetTablet();
    // The origin of the handle's frame in the room; OnScreen adds the screen's own corner to it.
    glm::vec3 m_corner{-0.23f, -0.9f, 1.2f};
};
} // namespace

TEST_F(TabletTest, ARayHitsTheScreenWithinItsEdges)
{
    const TabletIntersection centre = Aim(Right, {0, 0});
    EXPECT_EQ(centre.kind, 9);
    EXPECT_EQ(centre.id, 0);
    EXPECT_NEAR(centre.normalizedPosition.x, 0, 1e-3);
    EXPECT_NEAR(centre.normalizedPosition.y, 0, 1e-3);
    EXPECT_GT(centre.distance, 0.3f);

    EXPECT_EQ(Aim(Left, {0.5f, -0.5f}).id, 1);
    EXPECT_NEAR(Aim(Right, {1.04f, 0}).normalizedPosition.x, 1.04f, 1e-3) << "within half the side border";
    // A distance of 0 stands for a miss, also for a hidden tablet. Here the ray passes 0.1 * 0.415
    // = 0.0415 m beside the screen, against 0.0083 m for the hit at 1.04.
    EXPECT_EQ(Aim(Right, {1.2f, 0}).distance, 0);
    EXPECT_EQ(Aim(Right, {0, 1.02f}).distance, 0) << "no tolerance above";
    m_tablet.SetIsShown(false);
    EXPECT_EQ(Aim(Right, {0, 0}).distance, 0);
}

TEST_F(TabletTest, ShowsTheVolumesMeasurements)
{
    std::vector<glm::vec4> bins(256);
    // The first channel decays from 1 at bin 0 to 1/e at bin 40, and the second is a bell with its
    // peak of 1 at bin 150, so the two curves are easy to tell apart in the picture.
    for (size_t bin = 0; bin < bins.size(); ++bin)
        bins[bin] = glm::vec4(std::exp(-float(bin) / 40.0f), std::exp(-std::pow((float(bin) - 150) / 30.0f, 2)), 0, 0);
    const glm::mat4 colors(glm::vec4(1, 0, 0, 1), glm::vec4(0, 1, 0, 1), glm::vec4(0, 0, 1, 1), glm::vec4(1));
    m_tablet.SetHistogram(bins, colors);
    m_tablet.SetAverageIntensities({0.5f, 12.345678f, -1, -1}, colors);
    m_tablet.SetPorosity(0.2534f);
    SeeWith(Left).Save("tablet_histogram");
    ExpectTextsFit(*m_tablet.GetWidgets(), k_screenDpi);

    // The tabs that are not chosen are underlined, the chosen one not.
    const auto underlined = [this] {
        // One digit for each tab in the order of the list, 1 where the line is visible: "011"
        // means that the first tab is chosen.
        std::string lines;
        for (const char* tab : {"HistogramTab", "ColocalizationTab", "WhiteboardTab"})
            lines += m_tablet.GetWidgets()->FindActor(tab)->FindActor("ActiveLine")->IsVisible() ? '1' : '0';
        return lines;
    };
    Click(Right, TabPlace(1));
    EXPECT_EQ(m_tablet.GetActiveTab(), Tablet::HistogramTab) << "a volume of one channel has nothing to compare";
    EXPECT_EQ(underlined(), "011");
    Click(Right, TabPlace(2));
    EXPECT_EQ(m_tablet.GetActiveTab(), Tablet::WhiteboardTab);
    EXPECT_EQ(underlined(), "110");
    Click(Right, TabPlace(0));
    EXPECT_EQ(m_tablet.GetActiveTab(), Tablet::HistogramTab);
}

TEST_F(TabletTest, WritesItsFiguresInTheirShortForms)
{
    const auto text = [this](const std::string& label) { return m_tablet.GetWidgets()->FindActor<Label>(label)->text; };
    const glm::mat4 colors(glm::vec4(1, 0, 0, 1), glm::vec4(0, 0.5f, 1, 1), glm::vec4(1), glm::vec4(1));
    m_tablet.SetAverageIntensities({0.5f, 12.345678f, -1, std::nanf("")}, colors);
    // Each column of the matrix colours one channel: 0.5 * 255 = 127.5 is written as 7f, which is
    // 127. The figures are cut and not rounded, as 12.345678 gives 12.345.
    EXPECT_EQ(text("AverageIntenText_0"), "<c#ff0000ff>\xE2\x96\xA0</c> 0.5000");
    EXPECT_EQ(text("AverageIntenText_1"), "<c#007fffff>\xE2\x96\xA0</c> 12.345");
    EXPECT_EQ(text("AverageIntenText_2"), "") << "a channel that the volume lacks";
    EXPECT_EQ(text("AverageIntenText_3"), "");

    const struct
    {
        float fraction;
        const char* figure;
    } porosities[] = {{0.2534f, "25.34%"}, {1, "100.0%"}, {0.001f, "0.100%"}, {std::nanf(""), ""}};
    for (const auto& [fraction, figure] : porosities)
    {
        m_tablet.SetPorosity(fraction);
        const std::string porosity = text("PorosityText");
        // Takes what follows the last space. If the label has no space, rfind gives npos and
        // adding 1 wraps to 0, so the whole text is compared and an empty label matches the empty
        // figure.
        EXPECT_EQ(porosity.substr(porosity.rfind(' ') + 1), figure) << fraction;
    }

    m_tablet.SetColocalization({0.5f, 0.01234f});
    EXPECT_EQ(text("coloc_result_1"), "<b><c#e89c38ff>50.00%</c></b> of the 1st channel's volume");
    EXPECT_EQ(text("coloc_result_2"), "<b><c#e89c38ff>1.23%</c></b> of the 2nd channel's volume");
}

TEST_F(TabletTest, TheHandThatPressedDrawsOnTheWhiteboard)
{
    m_tablet.SelectTab(Tablet::WhiteboardTab);
    // The reference picture is taken with the whiteboard already chosen and the rays away, so that
    // later differences can come from strokes alone.
    LookAway();
    const Picture clean = SeeWith(Left);

    PointAt(Left, OnScreen({0.5f, 0.5f}));
    PointAt(Left, OnScreen({-0.5f, 0.2f}));
    LookAway();
    EXPECT_EQ(SeeWith(Left).CountDifferent(clean, 24), 0) << "pointing alone draws nothing";

    Draw(Right, {{-0.6f, -0.4f}, {-0.2f, 0.2f}, {0.3f, -0.3f}, {0.6f, 0.4f}});
    LookAway();
    const Picture drawn = SeeWith(Left);
    drawn.Save("tablet_whiteboard");
    ExpectTextsFit(*m_tablet.GetWidgets(), k_screenDpi);
    EXPECT_GT(drawn.CountDifferent(clean, 24), 100);

    Click(Right, k_clearButton);
    LookAway();
    EXPECT_EQ(SeeWith(Left).CountDifferent(clean, 24), 0) << "Clear";
}

TEST_F(TabletTest, TheTriggerClicksWhereTheRayMeetsTheScreen)
{
    PointAt(Right, OnScreen(TabPlace(2)));
    Tap(Right, Button::Trigger);
    EXPECT_EQ(m_tablet.GetActiveTab(), Tablet::WhiteboardTab);

    // The tablet is nearer than the virtual display behind it, which hears nothing.
    PointAt(Right, OnScreen({-0.5f, -0.5f}));
    Press(Right, Button::Trigger);
    // Index 0 is the right hand, the same number that a hit of its ray carries as id.
    EXPECT_TRUE(m_tablet.IsDrawing(0));
    PointAt(Right, {3, 2, 3});
    EXPECT_TRUE(m_tablet.IsDrawing(0)) << "the pen stays down until the trigger is let go";
    Release(Right, Button::Trigger);
    EXPECT_FALSE(m_tablet.IsDrawing(0));

    PointAt(Right, OnScreen(TabPlace(0)));
    Tap(Right, Button::Trigger);
    EXPECT_EQ(m_tablet.GetActiveTab(), Tablet::HistogramTab);
}

// Built on the base fixture, because TabletTest opens its one-channel volume in its constructor,
// and the colocalization tab stays closed for that.
TEST_F(HandHeldTest, TheTabletComparesTwoOfAVolumesChannels)
{
    const auto clouds = [](glm::ivec3 voxel, int) {
        // A channel is 1 at its cloud's centre and falls to 0 at 12 voxels from it; the max below
        // clips what would be negative. Voxel (16, 16, 12) lies 6 from the first two centres, so
        // both channels are 1 - 6 / 12 = 0.5 there and overlap.
        const auto cloud = [&](glm::vec3 centre) { return 1 - glm::distance(glm::vec3(voxel), centre) / 12; };
        return glm::max(glm::vec4(cloud({10, 16, 12}), cloud({22, 16, 12}), cloud({16, 16, 22}), 0), 0.0f);
    };
    Open({.voxels = clouds, .type = Raster::RGB8, .name = "Clouds"});
    Tablet& tablet = *GetCore().GetTablet();
    tablet.SetTransform(glm::translate(glm::mat4(1), glm::vec3(-0.23f, -0.9f, 1.2f)));
    tablet.SetIsShown(true);
    tablet.SelectTab(Tablet::ColocalizationTab);
    EXPECT_EQ(tablet.GetActiveTab(), Tablet::ColocalizationTab);
    // The comparison is not ready at once, so the test runs on until the octree reports it; a
    // picture taken earlier could lack the result.
    ASSERT_TRUE(RunUntil([&] { return Volume().GetOctree()->GetIsColocReady(); }));
    RunFrames(2);
    SeeWith(Left).Save("tablet_colocalization");
    ExpectTextsFit(*tablet.GetWidgets(), k_screenDpi);
}
