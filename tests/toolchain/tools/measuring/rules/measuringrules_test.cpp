/*
 * Checks the measuring rules on plain values, without a headset or a volume: a point against cut
 * planes, and the running lengths of a polyline.
 */
#include "toolchain/tools/measuring/rules/measuringrules.h"

#include <gtest/gtest.h>

using namespace MeasuringRules;

TEST(MeasuringRules, APointIsRefusedOnTheCutAwaySideOfAnyPlane)
{
    // x >= 2 is kept by the first plane, z <= 5 by the second.
    const glm::vec4 planes[] = {{1, 0, 0, -2}, {0, 0, -1, 5}};
    // {2, 7, 5} lies on both planes, where the signed value is 0, and counts as inside; {1.9, 0,
    // 0} gives 1.9 - 2 = -0.1 and is refused.
    const struct
    {
        glm::vec3 point;
        bool inside;
    } cases[] = {
        {{3, 0, 0}, true}, {{2, 7, 5}, true}, {{1.9f, 0, 0}, false}, {{3, 0, 5.1f}, false}, {{0, 0, 9}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInsideCutPlanes(c.point, planes), c.inside) << c.point.x << " " << c.point.z;
    EXPECT_TRUE(IsInsideCutPlanes({-100, 0, 0}, {})) << "without planes everything is kept";
}

TEST(MeasuringRules, APolylineKeepsEachSegmentAndTheirSum)
{
    Polyline line;
    EXPECT_EQ(line.GetDistanceFromLast({1, 1, 1}), 0);
    line.Append({0, 0, 0});
    line.Append({3, 4, 0});
    line.Append({3, 4, 12});
    EXPECT_EQ(line.GetPointCount(), 3);
    // The first point gets a segment of 0, so there is one entry for each point.
    EXPECT_EQ(line.segmentLengths, (std::vector<float>{0, 5, 12}));
    EXPECT_FLOAT_EQ(line.totalLength, 17);
    EXPECT_FLOAT_EQ(line.GetDistanceFromLast({3, 4, 10}), 2);
    line.Clear();
    EXPECT_EQ(line.GetPointCount(), 0);
    EXPECT_TRUE(line.segmentLengths.empty());
    EXPECT_EQ(line.totalLength, 0);
}
