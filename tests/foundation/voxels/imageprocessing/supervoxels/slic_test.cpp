/*
 * Segments synthetic volumes into supervoxels and checks the labels. The parameterised cases make
 * blobs, take the bright voxels as the mask, segment them, and write input and labels to one file
 * that an external reference command judges by its exit status. The plain tests need no such
 * command: they check a mask of one voxel, extreme spacings over constant data, and arguments that
 * must be refused. An invalid raster is how a refusal shows.
 */
#include "foundation/voxels/imageprocessing/supervoxels/slic.h"

#include "foundation/voxels/voxeldispatch.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <set>

namespace
{
constexpr glm::ivec3 k_size{48, 40, 36};

/// Bright blobs of several sizes and brightnesses, channel by channel, over a dim background with a little noise,
/// which the blobs' slopes drown.
Raster Blobs(Raster::DataType type)
{
    Raster data = Raster::ConstructEmpty(type, k_size);
    // The seed is fixed and the blobs are drawn before the voxel type is dispatched, so the data
    // types share the same blobs.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Blob
    {
        glm::vec3 centre;
        float radius;
        float brightness;
    };
    std::vector<Blob> blobs;
    for (int i = 0; i < 9; ++i)
        blobs.push_back({glm::vec3(unit(random), unit(random), unit(random)) * glm::vec3(k_size),
                         4.0f + 6.0f * unit(random), 0.5f + 0.5f * unit(random)});
    DispatchVoxelType(type, [&]<class T, int Channels>() {
        const float top = float(std::numeric_limits<T>::max());
        for (int z = 0; z < k_size.z; ++z)
            for (int y = 0; y < k_size.y; ++y)
                for (int x = 0; x < k_size.x; ++x)
                    for (int c = 0; c < Channels; ++c)
                    {
                        float value = 0.05f + 0.02f * unit(random);
                        // The blobs are dealt out to the channels in turn: with two channels, the
                        // first gets blobs 0, 2, 4, 6 and 8 and the second 1, 3, 5 and 7. The
                        // channels therefore show different structures.
                        for (size_t b = c; b < blobs.size(); b += Channels)
                        {
                            const float d = glm::distance(glm::vec3(x, y, z), blobs[b].centre) / blobs[b].radius;
                            value += blobs[b].brightness * std::exp(-d * d);
                        }
                        // Overlapping blobs can add up to more than 1. Without the cap, the
                        // conversion to T would leave its range.
                        data.Row<T>(y, z)[x * Channels + c] = T(std::min(value, 1.0f) * top);
                    }
    });
    return data;
}

/// The voxels whose first component is above a fifth of its range, as the region tool's threshold would select.
Raster Bright(const Raster& data)
{
    Raster mask = Raster::ConstructEmpty(Raster::R8, data.GetSize());
    const int channels = data.GetChannelCount();
    DispatchComponentType(data.GetComponentType(), [&]<class T>() {
        // One channel above the level is enough to select a voxel. The background reaches at most
        // 0.07 of the range and stays out, while the dimmest possible blob still gives 0.05 + 0.5
        // / e, about 0.23, at one radius from its centre and is taken in.
        const float level = 0.2f * float(std::numeric_limits<T>::max());
        for (int z = 0; z < k_size.z; ++z)
            for (int y = 0; y < k_size.y; ++y)
                for (int x = 0; x < k_size.x; ++x)
                    for (int c = 0; c < channels; ++c)
                        if (float(data.Row<T>(y, z)[x * channels + c]) > level)
                            mask.Row<uint8_t>(y, z)[x] = 1;
    });
    return mask;
}

void WriteUnpadded(std::ofstream& file, const Raster& raster)
{
    // Rows are written one by one at their scan line size, so any padding between them in memory
    // does not reach the file.
    for (int z = 0; z < raster.GetSize().z; ++z)
        for (int y = 0; y < raster.GetSize().y; ++y)
            file.write(reinterpret_cast<const char*>(raster.GetScanLinePtr(y, z)),
                       std::streamsize(raster.GetScanLineSize()));
}

/// What reference.py reads.
void WriteCase(const std::string& path, const Raster& data, const Raster& mask, const Raster& labels, glm::vec3 spacing,
               float compactness, int count)
{
    std::ofstream file(path, std::ios::binary);
    const int32_t channels = data.GetChannelCount();
    // The header is the size, the bytes per component and the channel count, then the spacing and
    // compactness as floats, then the count asked for. For RG16 that is 4 / 2 = 2 bytes per
    // component. The size comes from k_size, so the rasters must have exactly that size.
    const int32_t head[] = {k_size.x, k_size.y, k_size.z, int32_t(data.GetBytesPerVoxel()) / channels, channels};
    file.write(reinterpret_cast<const char*>(head), sizeof head);
    const float floats[] = {spacing.x, spacing.y, spacing.z, compactness};
    file.write(reinterpret_cast<const char*>(floats), sizeof floats);
    file.write(reinterpret_cast<const char*>(&count), sizeof count);
    WriteUnpadded(file, data);
    WriteUnpadded(file, mask);
    WriteUnpadded(file, labels);
}

struct Case
{
    const char* name;
    Raster::DataType type;
    glm::vec3 spacing;
    float compactness;
    int count;
};

class Supervoxels : public testing::TestWithParam<Case>
{
};

TEST_P(Supervoxels, AreConnectedUniformAndAboutAsManyAsAsked)
{
    const Case& c = GetParam();
    const Raster data = Blobs(c.type);
    const Raster mask = Bright(data);
    const Raster labels = SegmentSupervoxels(data, mask, c.spacing, c.compactness, c.count);
    ASSERT_TRUE(labels.Valid());
    EXPECT_EQ(labels.GetDataType(), Raster::R16);
    EXPECT_EQ(labels.GetSize(), data.GetSize());
    // The file is closed when WriteCase returns, so the command started next finds it complete.
    WriteCase("case.bin", data, mask, labels, c.spacing, c.compactness, c.count);
    EXPECT_EQ(std::system(REFERENCE_COMMAND " case.bin"), 0);
}

// The cases vary component width, channel count, spacing and compactness. The prefix makes the
// suite Slic/Supervoxels, which keeps it apart from the plain Supervoxels tests below with their
// different fixture class.
INSTANTIATE_TEST_SUITE_P(Slic, Supervoxels,
                         testing::Values(Case{"Bytes", Raster::R8, {1, 1, 1}, 0.1f, 100},
                                         Case{"ShortsOfUnequalSpacing", Raster::R16, {0.5f, 1, 2}, 0.1f, 100},
                                         Case{"TwoChannels", Raster::RG16, {1, 1, 1}, 0.1f, 60},
                                         Case{"Compact", Raster::R8, {1, 1, 1}, 1.0f, 300},
                                         Case{"LooselyPacked", Raster::R16, {1, 1, 1}, 0.01f, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Supervoxels, OfOneVoxelIsOneLabel)
{
    Raster data = Raster::ConstructEmpty(Raster::R8, {5, 3, 2});
    Raster mask = Raster::ConstructEmpty(Raster::R8, {5, 3, 2});
    // A hundred supervoxels are asked for where one voxel is masked. It must get label 1, and the
    // other 29 of the 5 * 3 * 2 voxels stay 0.
    mask.Row<uint8_t>(2, 1)[3] = 1;
    const Raster labels = SegmentSupervoxels(data, mask, {1, 1, 1}, 0.1f, 100);
    ASSERT_TRUE(labels.Valid());
    std::multiset<uint16_t> values;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                values.insert(labels.Row<uint16_t>(y, z)[x]);
    EXPECT_EQ(values.count(1), 1u);
    EXPECT_EQ(values.count(0), 29u);
    EXPECT_EQ(labels.Row<uint16_t>(2, 1)[3], 1);
}

TEST(Supervoxels, AtAnyFiniteSpacingCoverTheMaskAndKeepToPlanesThatLieFarApart)
{
    constexpr glm::ivec3 size{40, 8, 6};
    constexpr glm::ivec3 low{1, 1, 1};
    constexpr glm::ivec3 high = size - 1;
    // The mask leaves a border one voxel wide, so it holds 38 * 6 * 4 = 912 voxels. With 600 asked
    // for, a supervoxel's share is 1.52 voxels.
    constexpr int masked = (high.x - low.x) * (high.y - low.y) * (high.z - low.z);
    constexpr int asked = 600;
    // Over even data, supervoxels are the cells of their seeds: only the spacing shapes them.
    const Raster data = Raster::ConstructEmpty(Raster::R8, size);
    Raster mask = Raster::ConstructEmpty(Raster::R8, size);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                const glm::ivec3 p(x, y, z);
                mask.Row<uint8_t>(y, z)[x] =
                    glm::all(glm::greaterThanEqual(p, low)) && glm::all(glm::lessThan(p, high));
            }
    constexpr float most = std::numeric_limits<float>::max();
    constexpr float least = std::numeric_limits<float>::denorm_min();
    const glm::vec3 spacings[] = {{1, 1, 1},     {1e9f, 1, 1},     {1, 1e9f, 1}, {1, 1, 1e9f},  {1e-9f, 1, 1},
                                  {1, 1, 1e-9f}, {1e9f, 1e-9f, 1}, {most, 1, 1}, {least, 1, 1}, {most, least, 1}};
    for (const glm::vec3 spacing : spacings)
    {
        SCOPED_TRACE(testing::Message() << spacing.x << ", " << spacing.y << ", " << spacing.z);
        const Raster labels = SegmentSupervoxels(data, mask, spacing, 0.1f, asked);
        ASSERT_TRUE(labels.Valid());

        // Along an axis whose voxels lie a hundred times farther apart than the side of a cube that holds one
        // supervoxel's share of the mask, a supervoxel is one plane.
        const glm::dvec3 voxel(spacing);
        // Doubles hold the product even where a spacing is at the limit of float, and the cast
        // keeps 912 / 600 from being cut to 1. At unit spacing the side is about 1.15, so no axis
        // is far. At 1e9 along x it is about 1150, and x, at 1e9, lies well beyond 100 times that.
        // At 1e-9 along x the side shrinks to about 0.00115, and y and z become the far axes.
        const double side = std::cbrt(double(masked) / asked * voxel.x * voxel.y * voxel.z);
        // For each axis, the positions that each label occupies along it. Label 0 lies outside the
        // mask and is left out.
        std::map<uint16_t, std::set<int>> planes[3];
        for (int z = 0; z < size.z; ++z)
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                {
                    const uint16_t label = labels.Row<uint16_t>(y, z)[x];
                    ASSERT_EQ(label != 0, mask.Row<uint8_t>(y, z)[x] != 0) << x << ", " << y << ", " << z;
                    for (int axis = 0; axis < 3 && label != 0; ++axis)
                        planes[axis][label].insert(glm::ivec3(x, y, z)[axis]);
                }
        int farAxes = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (voxel[axis] < 100 * side)
                continue;
            ++farAxes;
            for (const auto& [label, positions] : planes[axis])
                EXPECT_EQ(positions.size(), 1u) << "label " << label << " along axis " << axis;
        }
        // Apart from unit spacing, each spacing in the list must have a far axis; otherwise the
        // check above would pass without having compared anything.
        EXPECT_EQ(farAxes > 0, spacing != glm::vec3(1));
    }
}

TEST(Supervoxels, RefuseWhatCannotBeSegmented)
{
    const Raster data = Blobs(Raster::R8);
    const Raster mask = Bright(data);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row spoils one argument of a call that is otherwise in order, so a refusal can be put
    // down to that argument. NaN has rows of its own because it compares false with everything: a
    // check such as `x <= 0` lets it through.
    const struct
    {
        const char* what;
        Raster data, mask;
        glm::vec3 spacing;
        float compactness;
        int count;
    } refused[] = {
        {"no data", Raster(), mask, {1, 1, 1}, 0.1f, 10},
        {"no mask", data, Raster(), {1, 1, 1}, 0.1f, 10},
        {"a mask of another size", data, Raster::ConstructEmpty(Raster::R8, {4, 4, 4}), {1, 1, 1}, 0.1f, 10},
        {"a mask of another type", data, Raster::ConstructEmpty(Raster::R16, k_size), {1, 1, 1}, 0.1f, 10},
        {"an empty mask", data, Raster::ConstructEmpty(Raster::R8, k_size), {1, 1, 1}, 0.1f, 10},
        {"a zero spacing", data, mask, {1, 0, 1}, 0.1f, 10},
        {"a spacing of NaN", data, mask, {1, 1, nan}, 0.1f, 10},
        {"an infinite spacing", data, mask, {std::numeric_limits<float>::infinity(), 1, 1}, 0.1f, 10},
        {"a negative spacing", data, mask, {1, -1, 1}, 0.1f, 10},
        {"no compactness", data, mask, {1, 1, 1}, 0.0f, 10},
        {"a compactness of NaN", data, mask, {1, 1, 1}, nan, 10},
        {"no segments", data, mask, {1, 1, 1}, 0.1f, 0},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(SegmentSupervoxels(r.data, r.mask, r.spacing, r.compactness, r.count).Valid()) << r.what;
}
} // namespace
