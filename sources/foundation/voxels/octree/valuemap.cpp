#include "foundation/voxels/octree/valuemap.h"

#include "foundation/voxels/voxeldispatch.h"

#include <glm/common.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
constexpr int k_lastEntry = ValueMap::k_entries - 1;

/// Of the root's voxels, the share that must reach this part of the brightest for a channel to show solid matter.
constexpr float k_brightPart = 0.25f;
constexpr float k_solidShare = 0.05f;

/// Fewer cubes than this in an entry are noise; it is interpolated from its neighbours instead.
constexpr double k_leastCubesPerEntry = 8;

/// A coarse voxel is drawn as the power mean of the voxels beneath it, with this exponent.
///
/// In a sparse cloud light grows with opacity, about as the square of the value, times a shade that grows by up to
/// its power 1.5: a voxel must be drawn nearly as bright as the brightest voxels beneath it, or thin strands vanish.
/// Solid matter is the opposite case. A coarse voxel on its rim is mostly empty space, and drawn as the mean it would
/// stop rays in weak, dark matter that the finer levels do not have; the mean of fourth roots keeps it faint, so that
/// rays end in the matter beyond, as they do at the finest level.
glm::vec4 ExponentsOf(const Specimens& specimens)
{
    constexpr float k_sparseExponent = 3.25f;
    constexpr float k_solidExponent = 0.25f;
    glm::vec4 exponents;
    for (int channel = 0; channel < 4; ++channel)
        exponents[channel] = specimens[channel] == Specimen::Sparse ? k_sparseExponent : k_solidExponent;
    return exponents;
}

/// Each channel of a block as values from 0 to 1, channel after channel, x fastest.
struct Planes
{
    glm::ivec3 size{0};
    int channels = 0;
    std::vector<float> values;

    float* Channel(int channel) { return values.data() + size_t(channel) * VoxelCount(); }
    const float* Channel(int channel) const { return values.data() + size_t(channel) * VoxelCount(); }
    size_t VoxelCount() const { return size_t(size.x) * size.y * size.z; }
};

template <class T>
float ToUnit(T value)
{
    if constexpr (std::is_integral_v<T>)
        return float(value) / float(std::numeric_limits<T>::max());
    else
        return std::clamp(float(value), 0.0f, 1.0f);
}

Planes ToPlanes(const Raster& block)
{
    Planes planes{block.GetSize(), block.GetChannelCount(), {}};
    planes.values.resize(planes.VoxelCount() * planes.channels);
    DispatchComponentType(block.GetComponentType(), [&]<class T>() {
        size_t voxel = 0;
        for (int z = 0; z < planes.size.z; ++z)
        {
            for (int y = 0; y < planes.size.y; ++y, voxel += planes.size.x)
            {
                const T* row = block.Row<T>(y, z);
                for (int channel = 0; channel < planes.channels; ++channel)
                {
                    float* target = planes.Channel(channel) + voxel;
                    for (int x = 0; x < planes.size.x; ++x)
                        target[x] = ToUnit(row[x * planes.channels + channel]);
                }
            }
        }
    });
    return planes;
}

/// Per channel, the sums of the values and of their powers over cubes that tile a block.
struct CubeSums
{
    Planes values;
    Planes powers;
    int voxelsPerCube = 1;
};

CubeSums SumsOfVoxels(Planes values, const glm::vec4& exponents)
{
    Planes powers = values;
    for (int channel = 0; channel < powers.channels; ++channel)
    {
        float* power = powers.Channel(channel);
        std::for_each(power, power + powers.VoxelCount(),
                      [&](float& value) { value = std::pow(value, exponents[channel]); });
    }
    return {std::move(values), std::move(powers), 1};
}

/// Each cube joins those of the `factor` beneath it. Voxels of a block's odd end are left out.
Planes JoinCubes(Planes& fine, glm::ivec3 factor)
{
    Planes coarse{fine.size / factor, fine.channels, {}};
    coarse.values.assign(coarse.VoxelCount() * coarse.channels, 0.0f);
    for (int channel = 0; channel < fine.channels; ++channel)
    {
        const float* source = fine.Channel(channel);
        float* target = coarse.Channel(channel);
        for (int z = 0; z < coarse.size.z * factor.z; ++z)
        {
            for (int y = 0; y < coarse.size.y * factor.y; ++y)
            {
                const float* row = source + (size_t(z) * fine.size.y + y) * fine.size.x;
                float* joined = target + (size_t(z / factor.z) * coarse.size.y + y / factor.y) * coarse.size.x;
                for (int x = 0; x < coarse.size.x * factor.x; ++x)
                    joined[x / factor.x] += row[x];
            }
        }
    }
    return coarse;
}

bool JoinCubes(CubeSums& sums, glm::ivec3 factor)
{
    if (glm::any(glm::lessThan(sums.values.size, factor)))
        return false;
    sums.values = JoinCubes(sums.values, factor);
    sums.powers = JoinCubes(sums.powers, factor);
    sums.voxelsPerCube *= factor.x * factor.y * factor.z;
    return true;
}

/// What the cubes of one level, binned by their mean, are drawn as.
class LevelTally
{
public:
    void Add(const CubeSums& sums, const glm::vec4& end, const glm::vec4& exponents)
    {
        for (int channel = 0; channel < sums.values.channels; ++channel)
        {
            if (!(end[channel] > 0))
                continue;
            const float* totals = sums.values.Channel(channel);
            const float* powers = sums.powers.Channel(channel);
            for (size_t cube = 0; cube < sums.values.VoxelCount(); ++cube)
            {
                const float mean = totals[cube] / float(sums.voxelsPerCube);
                const int entry = std::min(int(std::lround(mean / end[channel] * k_lastEntry)), k_lastEntry);
                m_drawn[entry][channel] += std::pow(powers[cube] / float(sums.voxelsPerCube), 1 / exponents[channel]);
                m_cubes[entry][channel] += 1;
            }
        }
        m_isEmpty = false;
    }

    bool IsEmpty() const { return m_isEmpty; }

    ValueMap Finish(const glm::vec4& end) const
    {
        std::vector<glm::vec4> drawn(ValueMap::k_entries);
        for (int channel = 0; channel < 4; ++channel)
        {
            const std::vector<float> column = FinishChannel(channel, end[channel]);
            for (int entry = 0; entry < ValueMap::k_entries; ++entry)
                drawn[entry][channel] = column[entry];
        }
        return ValueMap(end, std::move(drawn));
    }

private:
    /// Entries with too few cubes lie on the line between their neighbours; beyond the last, on its proportion.
    std::vector<float> FinishChannel(int channel, float end) const
    {
        std::vector<float> column(ValueMap::k_entries, 0.0f);
        const auto stored = [&](int entry) { return end * float(entry) / k_lastEntry; };
        int previous = 0;
        float previousDrawn = 0;
        for (int entry = 1; entry < ValueMap::k_entries; ++entry)
        {
            if (m_cubes[entry][channel] < k_leastCubesPerEntry)
                continue;
            const float drawn = float(m_drawn[entry][channel] / m_cubes[entry][channel]);
            for (int between = previous + 1; between <= entry; ++between)
                column[between] = glm::mix(previousDrawn, drawn, float(between - previous) / float(entry - previous));
            previous = entry;
            previousDrawn = drawn;
        }
        const float proportion = previous > 0 ? previousDrawn / stored(previous) : 1.0f;
        for (int entry = previous + 1; entry < ValueMap::k_entries; ++entry)
            column[entry] = stored(entry) * proportion;
        return column;
    }

    std::array<glm::dvec4, ValueMap::k_entries> m_drawn{};
    std::array<glm::dvec4, ValueMap::k_entries> m_cubes{};
    bool m_isEmpty = true;
};

glm::vec4 HighestOf(const Planes& block)
{
    glm::vec4 highest(0);
    for (int channel = 0; channel < std::min(block.channels, 4); ++channel)
    {
        const float* values = block.Channel(channel);
        highest[channel] = *std::max_element(values, values + block.VoxelCount());
    }
    return highest;
}
} // namespace

ValueMap::ValueMap(const glm::vec4& end, std::vector<glm::vec4> drawn) : m_end(end), m_drawn(std::move(drawn))
{
    m_drawn.resize(k_entries);
    for (size_t entry = 1; entry < m_drawn.size(); ++entry)
        m_drawn[entry] = glm::max(m_drawn[entry], m_drawn[entry - 1]);
}

float ValueMap::ApplyToChannel(int channel, float stored) const
{
    const float end = m_end[channel];
    if (IsIdentity() || !(end > 0))
        return stored;
    const float along = stored / end;
    const float place = std::clamp(along, 0.0f, 1.0f) * k_lastEntry;
    const int below = std::min(int(place), k_lastEntry - 1);
    const float drawn = glm::mix(m_drawn[below][channel], m_drawn[below + 1][channel], place - float(below));
    return drawn * std::max(along, 1.0f);
}

float ValueMap::InvertChannel(int channel, float drawn) const
{
    const float end = m_end[channel];
    if (IsIdentity() || !(end > 0))
        return drawn;
    const float last = m_drawn[k_lastEntry][channel];
    if (drawn > last)
        return last > 0 ? end * drawn / last : drawn;

    const auto reaching =
        std::ranges::find_if(m_drawn, [&](const glm::vec4& entry) { return entry[channel] >= drawn; });
    const int above = int(reaching - m_drawn.begin());
    if (above == 0)
        return 0;
    const float low = m_drawn[above - 1][channel], high = m_drawn[above][channel];
    const float share = high > low ? (drawn - low) / (high - low) : 1.0f;
    return end * (float(above - 1) + share) / k_lastEntry;
}

glm::vec4 ValueMap::Apply(const glm::vec4& stored) const
{
    return {ApplyToChannel(0, stored[0]), ApplyToChannel(1, stored[1]), ApplyToChannel(2, stored[2]),
            ApplyToChannel(3, stored[3])};
}

glm::vec4 ValueMap::Invert(const glm::vec4& drawn) const
{
    return {InvertChannel(0, drawn[0]), InvertChannel(1, drawn[1]), InvertChannel(2, drawn[2]),
            InvertChannel(3, drawn[3])};
}

Specimens JudgeSpecimens(const Raster& root)
{
    Specimens specimens;
    specimens.fill(Specimen::Sparse);
    if (!root.Valid())
        return specimens;
    const Planes planes = ToPlanes(root);
    const glm::vec4 highest = HighestOf(planes);
    for (int channel = 0; channel < std::min(planes.channels, 4); ++channel)
    {
        const float* values = planes.Channel(channel);
        const float bright = k_brightPart * highest[channel];
        const auto brightCount = std::count_if(values, values + planes.VoxelCount(),
                                               [&](float value) { return highest[channel] > 0 && value >= bright; });
        if (float(brightCount) >= k_solidShare * float(planes.VoxelCount()))
            specimens[channel] = Specimen::Solid;
    }
    return specimens;
}

std::vector<ValueMap> MeasureValueMaps(std::span<const Raster> finest, int height, int treeK,
                                       const Specimens& specimens)
{
    std::vector<ValueMap> maps(height + 1);
    std::vector<Raster> blocks;
    std::ranges::copy_if(finest, std::back_inserter(blocks), &Raster::Valid);
    if (blocks.empty() || height == 0)
        return maps;

    // Blocks are taken apart one at a time, so that the sample costs little more memory than it takes on disk.
    glm::vec4 end(0);
    for (const Raster& block : blocks)
        end = glm::max(end, HighestOf(ToPlanes(block)));

    const glm::vec4 exponents = ExponentsOf(specimens);
    const glm::ivec3 factor(2, 2, treeK == 8 ? 2 : 1);
    std::vector<LevelTally> tallies(height);
    for (const Raster& block : blocks)
    {
        CubeSums sums = SumsOfVoxels(ToPlanes(block), exponents);
        for (int depth = 1; depth <= height && JoinCubes(sums, factor); ++depth)
            tallies[depth - 1].Add(sums, end, exponents);
    }

    // A level deeper than a block is tall draws as the deepest that could be measured.
    for (int depth = 1; depth <= height; ++depth)
    {
        const int level = height - depth;
        maps[level] = tallies[depth - 1].IsEmpty() && depth > 1 ? maps[level + 1] : tallies[depth - 1].Finish(end);
    }
    return maps;
}
