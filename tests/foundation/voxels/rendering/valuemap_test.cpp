/*
 * Checks the maps that turn the stored mean of a coarse voxel into the value it is drawn with.
 * MeasureValueMaps builds one map for each tree level from sample blocks, using an exponent that
 * depends on whether the specimen is sparse or solid, and JudgeSpecimens makes that choice for
 * each channel. The blocks here contain only dark and fully bright voxels, or one even value, so
 * that the expected result can be written as a formula.
 */
#include "foundation/voxels/octree/valuemap.h"
#include "foundation/voxels/rendering/drivertest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float k_bright = 255;
constexpr float k_lastEntry = ValueMap::k_entries - 1;

/// One bright voxel in each cube of `spacing` voxels, at its lowest corner; the rest is dark. With a spacing of 1 in
/// z every plane is alike.
Raster Lattice(glm::ivec3 size, glm::ivec3 spacing, Raster::DataType type = Raster::R8)
{
    return MakeVolume(type, size, [&](glm::ivec3 voxel) {
        return glm::vec4(glm::all(glm::equal(voxel % spacing, glm::ivec3(0))) ? k_bright : 0);
    });
}

Raster Uniform(float value)
{
    return MakeVolume(Raster::R8, glm::ivec3(8), [&](glm::ivec3) { return glm::vec4(value); });
}

/// The stored value of the entry that a coarse voxel of this mean falls into.
float EntryOf(float mean) { return std::round(mean * k_lastEntry) / k_lastEntry; }

// For voxels that are 0 or 1 the mean of v^e is just the share of bright ones, so only the root is
// left. A share of 1/8 gives about 0.53 with the sparse exponent 3.25, but 1/8^4 = 0.00024 with
// the solid exponent 0.25.
float PowerMean(float shareOfBright, float exponent) { return std::pow(shareOfBright, 1 / exponent); }

constexpr float k_sparse = 3.25f, k_solid = 0.25f;

Specimens Alike(Specimen specimen) { return {specimen, specimen, specimen, specimen}; }

struct Case
{
    const char* name;
    Raster block;
    int treeK;
    Specimen specimen;
    int level; ///< Of a tree of height 2.
    float mean;
    float drawn;
};
} // namespace

// Every 4 x 4 x 4 cube holds one bright voxel: a cube of 2 x 2 x 2 has 1/8 of it or none, one of 4 x 4 x 4 1/64.
TEST(ValueMaps, ACoarseVoxelIsDrawnAsThePowerMeanOfThoseBeneathIt)
{
    const Raster sparseDots = Lattice(glm::ivec3(8), glm::ivec3(4));
    const Case cases[] = {
        {"sparse, one level up", sparseDots, 8, Specimen::Sparse, 1, 1 / 8.0f, PowerMean(1 / 8.0f, k_sparse)},
        {"sparse, two levels up", sparseDots, 8, Specimen::Sparse, 0, 1 / 64.0f, PowerMean(1 / 64.0f, k_sparse)},
        {"solid, one level up", sparseDots, 8, Specimen::Solid, 1, 1 / 8.0f, PowerMean(1 / 8.0f, k_solid)},
        {"a quadtree keeps z", Lattice({8, 8, 2}, {2, 2, 1}), 4, Specimen::Sparse, 1, 1 / 4.0f,
         PowerMean(1 / 4.0f, k_sparse)},
        {"uniform matter", Uniform(100), 8, Specimen::Sparse, 0, 100 / k_bright, 100 / k_bright},
    };
    for (const Case& c : cases)
    {
        const std::vector<ValueMap> maps = MeasureValueMaps(std::array{c.block}, 2, c.treeK, Alike(c.specimen));
        // A tree of height 2 has three levels. The last is the finest, which is drawn as stored
        // and so needs no correction.
        ASSERT_EQ(maps.size(), 3u);
        EXPECT_TRUE(maps[2].IsIdentity()) << c.name;
        // A map has a limited number of entries, so the mean is first moved to the nearest one.
        // Otherwise interpolation between entries would enter the comparison.
        const float stored = EntryOf(c.mean);
        // The tolerance scales with the result because solid values are tiny; a fixed one could
        // accept a wrong map.
        EXPECT_NEAR(maps[c.level].Apply(glm::vec4(stored)).x, c.drawn, c.drawn * 1e-4f) << c.name;
        EXPECT_NEAR(maps[c.level].Invert(glm::vec4(c.drawn)).x, stored, 1e-4f) << c.name;
    }
}

TEST(ValueMaps, ValuesBeyondTheMeasuredOnesKeepTheirProportion)
{
    const std::vector<ValueMap> maps =
        MeasureValueMaps(std::array{Lattice(glm::ivec3(8), glm::ivec3(2))}, 1, 8, Alike(Specimen::Sparse));
    const ValueMap& coarse = maps[0];
    // Every coarse voxel here has a mean of 1/8, so only one entry is measured and the rest must
    // be derived from it.
    const float stored = EntryOf(1 / 8.0f), drawn = PowerMean(1 / 8.0f, k_sparse);
    EXPECT_NEAR(coarse.Apply(glm::vec4(2 * stored)).x, 2 * drawn, 1e-3f);
    EXPECT_NEAR(coarse.Apply(glm::vec4(stored / 2)).x, drawn / 2, 1e-3f) << "interpolated from 0";
    // The input 2 lies past the last entry, which stands for 1. The ratio drawn / stored goes on
    // there instead of the value being held at the end.
    EXPECT_NEAR(coarse.Apply(glm::vec4(2)).x, 2 * drawn / stored, 1e-3f) << "beyond the end";
    EXPECT_EQ(coarse.Apply(glm::vec4(0)).x, 0);
}

TEST(ValueMaps, ChannelsAreMeasuredApartAndAnEmptyOneIsDrawnAsStored)
{
    const Raster dots = Lattice(glm::ivec3(8), glm::ivec3(2));
    const Raster block = Raster::Combine(dots, dots, Uniform(0));
    // The first two channels hold the same dots, so any difference between their results comes
    // from the specimen alone.
    const Specimens specimens{Specimen::Sparse, Specimen::Solid, Specimen::Sparse, Specimen::Sparse};
    const ValueMap coarse = MeasureValueMaps(std::array{block}, 1, 8, specimens)[0];
    const glm::vec4 drawn = coarse.Apply({EntryOf(1 / 8.0f), EntryOf(1 / 8.0f), 0.3f, 0.6f});
    EXPECT_NEAR(drawn.x, PowerMean(1 / 8.0f, k_sparse), 2e-4f);
    // The expected value is only about 0.00024, hence the much finer tolerance than for the sparse
    // channel.
    EXPECT_NEAR(drawn.y, PowerMean(1 / 8.0f, k_solid), 1e-6f);
    EXPECT_EQ(drawn.z, 0.3f) << "a channel without data";
    EXPECT_EQ(drawn.w, 0.6f) << "a channel that is not there";
}

TEST(ValueMaps, WithoutSampleOrLevelsEverythingIsDrawnAsStored)
{
    for (const std::vector<ValueMap>& maps :
         {MeasureValueMaps({}, 2, 8, Alike(Specimen::Sparse)),
          MeasureValueMaps(std::array{Lattice(glm::ivec3(8), glm::ivec3(2))}, 0, 8, Alike(Specimen::Sparse))})
    {
        for (const ValueMap& map : maps)
            EXPECT_TRUE(map.IsIdentity());
    }
    EXPECT_EQ(ValueMap().Apply(glm::vec4(0.25f)), glm::vec4(0.25f));
    EXPECT_EQ(ValueMap().Invert(glm::vec4(0.25f)), glm::vec4(0.25f));
}

TEST(ValueMaps, ADrawnMapNeverFallsAsTheStoredValueRises)
{
    std::vector<glm::vec4> entries(ValueMap::k_entries, glm::vec4(0.5f));
    // A single peak followed by lower entries. The map raises those that follow to the peak,
    // because Invert needs values that never fall.
    entries[10] = glm::vec4(0.9f);
    const ValueMap map(glm::vec4(1), entries);
    EXPECT_EQ(map.GetEntries()[11], glm::vec4(0.9f));
    // 0.7 is halfway between entry 9 with 0.5 and entry 10 with 0.9, which gives position 9.5.
    EXPECT_NEAR(map.Invert(glm::vec4(0.7f)).x, (9 + 0.5f) / k_lastEntry, 1e-6f);
}

TEST(ValueMaps, TheRootTellsSparseFromSolidMatterInEachChannel)
{
    const auto ball = [](float radius) {
        return MakeVolume(Raster::R16, glm::ivec3(16), [=](glm::ivec3 voxel) {
            return glm::vec4(glm::distance(glm::vec3(voxel), glm::vec3(7.5f)) < radius ? 30000 : 40);
        });
    };
    using enum Specimen;
    // The large ball fills about a third of the block, the small one 32 of 4096 voxels. Channels
    // that the raster does not have are reported as Sparse.
    EXPECT_EQ(JudgeSpecimens(ball(7)), (Specimens{Solid, Sparse, Sparse, Sparse}));
    EXPECT_EQ(JudgeSpecimens(ball(2)), Alike(Sparse));
    EXPECT_EQ(JudgeSpecimens(Raster::Combine(ball(2), ball(7))), (Specimens{Sparse, Solid, Sparse, Sparse}));
    // Eight single voxels of 4096, spread out and far dimmer than the balls, must also count as
    // sparse.
    const Raster sparseDots = Lattice(glm::ivec3(16), glm::ivec3(8), Raster::R16);
    EXPECT_EQ(JudgeSpecimens(sparseDots), Alike(Sparse));
}
