/*
 * Compares the numbering of a mask's voxels with one built by brute force. Random masks of several
 * densities are filled in scan order, x fastest, while a map records the number each set voxel
 * should get. Lookup, bounding box and both kinds of traversal are then held against that map.
 */
#include "foundation/voxels/imageprocessing/supervoxels/maskedvoxels.h"

#include "foundation/voxels/raster.h"

#include <gmock/gmock.h>

#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace
{
constexpr glm::ivec3 k_size{9, 7, 5};

TEST(MaskedVoxels, NumberTheMaskedVoxelsInScanOrderAndFindThemAndTheirNeighbours)
{
    for (const int percent : {0, 10, 50, 90, 100})
    {
        Raster mask = Raster::ConstructEmpty(Raster::R8, k_size);
        std::mt19937 random{unsigned(percent)};
        std::map<std::tuple<int, int, int>, size_t> numbers;
        std::vector<glm::ivec3> positions;
        // Both start at the opposite extreme, so the first masked voxel sets them. The high corner
        // is exclusive, hence the + 1.
        glm::ivec3 low(k_size), high(0);
        for (int z = 0; z < k_size.z; ++z)
            for (int y = 0; y < k_size.y; ++y)
                for (int x = 0; x < k_size.x; ++x)
                    if (int(random() % 100) < percent)
                    {
                        // Values run from 1 to 255, as any non-zero value counts as masked.
                        mask.Row<uint8_t>(y, z)[x] = uint8_t(1 + random() % 255);
                        numbers.emplace(std::tuple(x, y, z), positions.size());
                        positions.emplace_back(x, y, z);
                        low = glm::min(low, glm::ivec3(x, y, z));
                        high = glm::max(high, glm::ivec3(x, y, z) + 1);
                    }
        const auto expected = [&](glm::ivec3 p) {
            const auto found = numbers.find({p.x, p.y, p.z});
            return found == numbers.end() ? MaskedVoxels::k_outside : found->second;
        };

        const MaskedVoxels voxels(mask);
        ASSERT_EQ(voxels.Count(), numbers.size()) << percent << " %";
        if (!numbers.empty())
        {
            EXPECT_EQ(voxels.BoxMin(), low);
            EXPECT_EQ(voxels.BoxEnd(), high);
        }
        // The loops go one voxel beyond the raster on every side, where a lookup must answer
        // k_outside instead of reading past the mask.
        for (int z = -1; z <= k_size.z; ++z)
            for (int y = -1; y <= k_size.y; ++y)
                for (int x = -1; x <= k_size.x; ++x)
                    EXPECT_EQ(voxels.Find({x, y, z}), expected({x, y, z})) << x << ", " << y << ", " << z;

        constexpr glm::ivec3 k_steps[] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        size_t visited = 0;
        voxels.ForEachInside([&](size_t n, glm::ivec3 p) {
            EXPECT_EQ(n, visited++);
            EXPECT_EQ(expected(p), n);
        });
        size_t next = 0;
        voxels.ForEachInsideWithNeighbours([&](size_t n, const MaskedVoxels::Neighbours& neighbours) {
            EXPECT_EQ(n, next++);
            // The order of k_steps is the order in which neighbours are handed over: down then up,
            // along x, y and z.
            for (int i = 0; i < MaskedVoxels::NeighbourCount; ++i)
                EXPECT_EQ(neighbours[size_t(i)], expected(positions[n] + k_steps[i])) << n << ", " << i;
        });
        EXPECT_EQ(next, numbers.size());
    }
}
} // namespace
