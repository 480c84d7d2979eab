/*
 * Checks point picking, marker and mask rules, and thresholding, mostly by running a table of
 * inputs and expected results through one loop. Many rows sit on a boundary, so a changed
 * comparison or rounding fails a row. The thresholding tests instead fill a small raster, pass it
 * to SelectThresholded and check both the returned mask and the count written to its last
 * argument. The tests share no state, so their order does not matter.
 */
#include "toolchain/tools/roi/rules/roirules.h"

#include "foundation/records/maskstroke.h"
#include "foundation/voxels/voxeldispatch.h"

#include <gmock/gmock.h>

using namespace RoiRules;

namespace
{
TEST(RoiRules, TheNearestPointIsTheFirstOfEquals)
{
    const std::vector<glm::vec3> points{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0.5f, 0}};
    EXPECT_EQ(FindNearestPoint({0, 0, 0}, points), 3);
    // The first two points tie at a squared distance of 0.5, and the lower index wins. The fourth
    // point, 0.5 away, would beat both, so the span leaves it out.
    EXPECT_EQ(FindNearestPoint({0.5f, 0.5f, 0}, std::span(points).first(3)), 0);
    EXPECT_EQ(FindNearestPoint({0, 0, 0}, {}), -1);
}

TEST(RoiRules, TheNearerHandleWithinReachIsMarkedAndACornerWinsATie)
{
    const struct
    {
        // Distances to the two kinds of handle. Reach ends just short of 0.2: 0.19 is marked,
        // while 0.2 for both gives None. Without resizable, even 0.1 marks nothing.
        float corner, edge;
        bool resizable;
        Handle marked;
    } cases[] = {
        {0.1f, 0.1f, true, Handle::Corner},   {0.1f, 0.05f, true, Handle::Edge}, {0.05f, 0.1f, true, Handle::Corner},
        {0.25f, 0.19f, true, Handle::Edge},   {0.2f, 0.2f, true, Handle::None},  {0.1f, 0.1f, false, Handle::None},
        {0.19f, 0.25f, true, Handle::Corner},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseHandle(c.corner, c.edge, c.resizable), c.marked) << c.corner << ' ' << c.edge;
}

TEST(RoiRules, TheMarkerTurnsFromBlueToRedAndIsGreenWithinGrabbingReach)
{
    // At 0.15, t = 0.12 / 0.17: red 255 - 240 t and blue 15 + 240 t, truncated.
    const struct
    {
        // The blend is t = (distance - 0.03) / 0.17, so 0.2 gives full blue and exactly 0.03 is
        // still full red. Green starts just below that and also raises alpha from 235 to 255.
        float distance;
        glm::u8vec4 colour;
    } cases[] = {
        {0.2f, {15, 15, 255, 235}},    {0.15f, {85, 15, 184, 235}}, {0.03f, {255, 15, 15, 235}},
        {0.0299f, {25, 235, 15, 255}}, {0.02f, {25, 235, 15, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerColour(c.distance), c.colour) << c.distance;
}

TEST(RoiRules, TheMeshingDepthChoosesALevelOfThePyramidAndTheMenuShowsTheNextOne)
{
    const struct
    {
        // The meshed level is depth * height / 2 with halves rounded up, and the shown one is a
        // step higher. Depth 1 of height 5 gives 2.5, so 3 is meshed and 4 shown; rounding halves
        // to even would give 2.
        float depth;
        int height;
        int shown, meshed;
    } cases[] = {{2, 5, 6, 5},    {0, 5, 1, 0},    {1, 5, 4, 3}, {2, 2, 3, 2},
                 {0.4f, 2, 1, 0}, {0.5f, 2, 2, 1}, {2, 0, 1, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ShownMeshLevel(c.depth, c.height), c.shown) << c.depth << " of " << c.height;
        EXPECT_EQ(MeshedLevel(c.depth, c.height), c.meshed) << c.depth << " of " << c.height;
    }
}

TEST(RoiRules, MaskIdsStepAndWrap)
{
    const struct
    {
        // Ids run from 1 to 255, or to 16 for bit masks, and stepping skips 0 at either end. From
        // 300, the next id is 301 - 256 = 45, while the previous is plainly 299.
        int id;
        bool bitMasks;
        int next, previous;
    } cases[] = {
        {1, false, 2, 255}, {254, false, 255, 253}, {255, false, 1, 254}, {1, true, 2, 16},
        {16, true, 1, 15},  {0, false, 1, 255},     {0, true, 1, 16},     {300, false, 45, 299},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(NextMaskId(c.id, c.bitMasks), c.next) << c.id << (c.bitMasks ? " of bit masks" : "");
        EXPECT_EQ(PreviousMaskId(c.id, c.bitMasks), c.previous) << c.id << (c.bitMasks ? " of bit masks" : "");
    }
}

TEST(RoiRules, AStrokeCarriesItsMaskAndModeInItsFlagsUnlessPeersCannotNameTheMask)
{
    // The mask id fills the low eight bits and the modes are added above it. An id of 256 would
    // read as the mode bit 256 with mask 0, so larger ids yield nullopt.
    EXPECT_EQ(StrokeFlags(7, false, false, false), 7u);
    EXPECT_EQ(StrokeFlags(7, true, false, false), 7u + 512);
    EXPECT_EQ(StrokeFlags(7, false, true, false), 7u + 256);
    EXPECT_EQ(StrokeFlags(255, true, true, true), 255u + 512 + 256 + 4096);
    EXPECT_EQ(StrokeFlags(256, false, false, false), std::nullopt);
    EXPECT_EQ(StrokeFlags(1000, true, false, false), std::nullopt);
    EXPECT_EQ(ClearFlags(9), 1024u + 9);
    EXPECT_EQ(ClearFlags(256), std::nullopt);
}

TEST(RoiRules, MasksCycleThroughSixteenPaletteColours)
{
    // Mask 0 keeps index 0 to itself and the others cycle through 1 to 16 as (id - 1) % 16 + 1:
    // 255 gives 254 % 16 + 1 = 15. A plain id % 16 would send mask 16 to 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {16, 16}, {17, 1}, {255, 15}};
    for (const auto& [id, index] : cases)
        EXPECT_EQ(PaletteIndexOfMask(id), index) << id;
}

/// Two channels of 16 bits in a row of 3 voxels, padded: channel 1 of voxel x is element 2x + 1.
TEST(RoiRules, AVoxelIsSelectedWhenAnyChannelLiesStrictlyInsideTheWindow)
{
    Raster data = Raster::ConstructEmpty(Raster::RG16, {3, 2, 1});
    const uint16_t rows[2][6] = {{100, 40000, 65535, 0, 30000, 30000}, {16384, 0, 49151, 0, 16383, 49152}};
    for (int y = 0; y < 2; ++y)
        std::copy_n(rows[y], 6, data.Row<uint16_t>(y));
    size_t selected = 0;
    const Raster mask = SelectThresholded(data, {0.25, 0.75}, selected);
    // ASSERT leaves the test on failure, so the rows of an invalid mask are never read.
    ASSERT_TRUE(mask.Valid());
    EXPECT_EQ(mask.GetDataType(), Raster::R8);
    // 0.25 and 0.75 of 65535 are 16383.75 and 49151.25.
    const uint8_t expected[2][3] = {{1, 0, 1}, {1, 1, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(mask.Row<uint8_t>(y)[x], expected[y][x]) << x << ", " << y;
    EXPECT_EQ(selected, 4u);
}

TEST(RoiRules, FloatsAreThresholdedAsTheyAreDrawnClampedToZeroToOne)
{
    const float values[] = {0.1f, 0.3f, 0.7f, 1.5f, -2.0f, std::numeric_limits<float>::quiet_NaN()};
    const uint8_t inside[] = {0, 1, 1, 0, 0, 0};
    // 1.5 is clamped to 1, which lies inside a window ending at 1.01 but not at 0.8. NaN is
    // selected by neither window.
    const uint8_t insideUpToOne[] = {0, 1, 1, 1, 0, 0};
    for (const Raster::DataType type : {Raster::RF, Raster::RHF})
    {
        Raster data = Raster::ConstructEmpty(type, {6, 1, 1});
        for (int x = 0; x < 6; ++x)
        {
            if (type == Raster::RF)
                data.Row<float>(0)[x] = values[x];
            else
                data.Row<Half>(0)[x] = Half(values[x]);
        }
        // The pairs hold the expected arrays as pointers, which lose their length, hence the
        // explicit 6 below.
        for (const auto& [window, expected] :
             {std::pair{ThresholdWindow{0.2, 0.8}, inside}, std::pair{ThresholdWindow{0.2, 1.01}, insideUpToOne}})
        {
            size_t selected = 0;
            const Raster mask = SelectThresholded(data, window, selected);
            ASSERT_TRUE(mask.Valid());
            EXPECT_TRUE(std::equal(expected, expected + 6, mask.Row<uint8_t>(0))) << type << ", up to " << window.high;
            EXPECT_EQ(selected, size_t(std::count(expected, expected + 6, 1)));
        }
    }

    // Starts at 1 to show that an empty raster resets the count as well as returning an invalid
    // mask.
    size_t selected = 1;
    EXPECT_FALSE(SelectThresholded(Raster(), {0, 1}, selected).Valid());
    EXPECT_EQ(selected, 0u);
}
} // namespace
