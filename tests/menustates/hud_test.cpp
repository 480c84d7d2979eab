/*
 * Checks what is laid over the view: the length and text chosen for the scale bar, and how
 * notices, warnings, progress and the bar itself appear on screen. The rounding is tested as a
 * plain function. The other tests take a picture without the element, show it, and compare the
 * pixels, or measure them directly. Since each screenshot draws a frame, the order of calls and
 * pictures is part of what is tested.
 */
#include "hud/hud.h"

#include "configsettings/configmanager.h"
#include "hud/scalebar.h"
#include "support/application/volumetest.h"

using HeadUpDisplay = VolumeTest;

TEST(ScaleBarLength, IsRoundAndInAFittingUnit)
{
    // The factor is the rounded length divided by the true one, by which the bar has to be
    // stretched: 0.000127 m is 127 μm, shown as 130 μm with 130 / 127. Lengths below a nanometre
    // are raised to 1 nm, so 0.25 nm gives the factor 4.
    const std::tuple<double, bool, const char*, float> cases[] = {{0.00042, false, "420 μm", 1},
                                                                  {0.0123, false, "1 cm", 1 / 1.23f},
                                                                  {0.000127, false, "130 μm", 130 / 127.f},
                                                                  {37.4, true, "35 voxels", 35 / 37.4f},
                                                                  {2.5e-10, false, "1 nm", 4},
                                                                  {3, false, "3 m", 1}};
    for (const auto& [length, inVoxels, text, factor] : cases)
    {
        EXPECT_EQ(ScaleBarLength::Round(length, inVoxels).text, text);
        EXPECT_NEAR(ScaleBarLength::Round(length, inVoxels).factor, factor, 1e-5f);
    }
}

TEST_F(HeadUpDisplay, ShowsNoticesAndProgressForAsLongAsTheyLast)
{
    SetWindowSize({1200, 800});
    HUD& hud = *GetCore().GetHUD();
    const Picture plain = Screenshot();
    hud.ShowMessage("Gone at once", 0);
    EXPECT_EQ(Screenshot().CountDifferent(plain), 0);

    // The first picture uses the message up, and the second has to equal the plain one again. An
    // extra screenshot between them would break the test.
    hud.ShowFrameMessage("For one frame");
    EXPECT_GT(Screenshot().CountDifferent(plain), 5000);
    EXPECT_EQ(Screenshot().CountDifferent(plain), 0);

    // A duration long enough that the warning is still up when the picture is taken.
    hud.ShowWarning("Disk <b>full</b>", 600'000);
    hud.ShowProgressBar();
    hud.SetProgress(0.5f);
    const Picture busy = Screenshot();
    busy.Save("hud");
    // At half progress in a window 1200 wide, the bar changes colour at the middle, 600. So 500
    // lies in the filled part and 700 in the empty one.
    EXPECT_TRUE(IsNear(busy.At(500, 684), {40, 164, 212, 255}, 6));
    EXPECT_TRUE(IsNear(busy.At(700, 684), {46, 52, 64, 255}, 6));
}

// A warning that names a project's files in full is longer than the window is wide; broken into lines, it fits.
TEST_F(HeadUpDisplay, ALongWarningIsBrokenIntoLinesThatFitTheWindow)
{
    SetWindowSize({1200, 800});
    const Picture plain = Screenshot();
    const std::string database = "/home/someone/experiments/" + std::string(40, 'a') + "/cells_meta";
    GetCore().GetHUD()->ShowWarning(database + " is damaged and is kept as " + database +
                                        ".damaged-1a2b3c4d; the project database is restored from the snapshot, and "
                                        "the changes made after that may be in it",
                                    600'000);
    const Picture shown = Screenshot();
    shown.Save("hud_long_warning");

    // The columns in which at least one pixel differs. They are gathered from left to right and
    // each at most once, so the first and last entries are the edges of the warning.
    std::vector<int> changed;
    for (int x = 0; x < shown.size.x; ++x)
        for (int y = 0; y < shown.size.y; ++y)
            if (!IsNear(shown.At(x, y), plain.At(x, y)))
            {
                changed.push_back(x);
                break;
            }
    // Must stay fatal: front() and back() below need a list that is not empty.
    ASSERT_GT(changed.size(), 400u);
    EXPECT_GT(changed.front(), 20);
    EXPECT_LT(changed.back(), shown.size.x - 20);
}

TEST_F(HeadUpDisplay, AMessageStaysInFrontOfTheVolume)
{
    Open({.voxels = TestVolume::Ball(glm::vec3(16), 100)});
    HideSurroundings();
    // The volume has to be finished before the plain picture is taken, or its own progress would
    // count as part of the message.
    RenderComplete();
    const Picture plain = Screenshot();
    GetCore().GetHUD()->ShowMessage("Saved", 600'000);
    const Picture shown = Screenshot();
    shown.Save("hud_over_volume");
    EXPECT_GT(shown.CountDifferent(plain, 60), 1000);
}

TEST_F(HeadUpDisplay, TheScaleBarIsAsLongAsItSays)
{
    Open();
    HideSurroundings();
    ConfigManager::SetBoolVariable("renderScaleBar", true);
    const Picture picture = RenderComplete({900, 600});
    picture.Save("hud_scalebar");

    // Counts the bright pixels of each row in the bottom left corner, 300 wide and 30 high. The
    // row with the most of them is taken for the bar.
    int longest = 0;
    for (int y = 570; y < 600; ++y)
    {
        int length = 0;
        for (int x = 0; x < 300; ++x)
            length += picture.At(x, y).r > 180;
        longest = std::max(longest, length);
    }
    // 32 units are one metre, 1.5 m ahead: the nominal bar is 9 units.
    const int nineUnits = PixelOf({9, 0, 0}, picture).x - PixelOf({0, 0, 0}, picture).x;
    EXPECT_NEAR(longest, nineUnits, 2);
}
