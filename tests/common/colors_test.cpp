#include "common/colors.h"

#include <gtest/gtest.h>

#include <set>

TEST(DistinctColors, AllDifferAndThenRepeat)
{
    std::set<std::array<int, 3>> seen;
    for (int number = 0; number < k_paletteSize; ++number)
    {
        const glm::ivec3 color = GetPaletteColorInt(number);
        EXPECT_TRUE(seen.insert({color.r, color.g, color.b}).second) << number;
    }
    EXPECT_EQ(GetPaletteColorInt(232), glm::ivec3(255, 0, 182));
    EXPECT_EQ(GetPaletteColorInt(230), glm::ivec3(189, 117, 101));
    EXPECT_EQ(GetPaletteColorInt(-1), glm::ivec3(2, 173, 36));
    EXPECT_EQ(GetPaletteColorRGBA(5), glm::vec4(120, 63, 193, 255));
    EXPECT_EQ(GetPaletteColorHex(2), "009fffff");
}
