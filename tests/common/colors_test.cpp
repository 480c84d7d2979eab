#include "common/colors.h"

#include <gtest/gtest.h>

#include <set>

TEST(DistinctColors, AllDifferAndThenRepeat)
{
    std::set<std::array<int, 3>> seen;
    for (int number = 0; number < k_paletteSize; ++number)
    {
        const glm::ivec3 color = GetDistinctColor(number);
        EXPECT_TRUE(seen.insert({color.r, color.g, color.b}).second) << number;
    }
    EXPECT_EQ(GetDistinctColor(232), glm::ivec3(255, 0, 182));
    EXPECT_EQ(GetDistinctColor(-1), glm::ivec3(189, 117, 101));
}
