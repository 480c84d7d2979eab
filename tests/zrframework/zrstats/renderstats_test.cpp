/*
 * Runs five quarter-second frames: counts restart each frame, and the rate is still 0 after
 * exactly one second, becoming 4 on the fifth.
 */
#include "zrframework/zrstats/renderstats.h"

#include <gtest/gtest.h>

TEST(RenderStats, ShowsTheLastFrameAndTheRateOfTheLastSecond)
{
    ZR::RenderStats stats;
    for (int frame = 1; frame <= 5; ++frame)
    {
        stats.AddDrawCall();
        stats.AddTriangles(frame);
        stats.EndFrame(0.25f);
        EXPECT_EQ(stats.GetDrawCalls(), 1);
        EXPECT_EQ(stats.GetTriangles(), frame);
        EXPECT_EQ(stats.GetFPS(), frame < 5 ? 0 : 4);
    }
}
