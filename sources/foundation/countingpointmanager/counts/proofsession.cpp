/*
 * Divides a volume into regions for proofreading and works out the statistics of the regions
 * visited. `RegionGrid::Divide` tries ever finer lattices until one keeps each region within the
 * point limit, and `Lattice` does the cutting and counting for one attempt.
 * `ProofSession::Summarise` derives its results from the times and counts per region and from the
 * totals in the session, so those have to be up to date before it is called.
 */
#include "foundation/countingpointmanager/counts/proofsession.h"

#include "zrframework/zrserialisation.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace Counts
{
namespace
{
// A grid of 100 divisions on all three axes just reaches this limit. With one axis left whole, 512
// divisions make 262,144 regions, so there `k_maxDivisions` ends the search instead.
constexpr int k_maxRegions = 1'000'000;
constexpr int k_maxDivisions = 512;

/// With the correction for sampling a finite population.
float SamplingError(float deviation, int sampled, int population)
{
    // Stored sessions and published figures rest on these factors.
    constexpr int k_largeSample = 30;
    const float factor = sampled < k_largeSample ? 1.96f : 4.3f;

    // A fully visited population has no sampling error. The other tests keep the divisions below
    // from dividing by zero.
    if (population < 2 || sampled < 1 || sampled >= population)
        return 0;
    // Shrinks the error as the sample nears the population: 25 of 100 regions give sqrt(75 / 99),
    // about 0.87.
    const float correction = std::sqrt(float(population - sampled) / float(population - 1));
    return float(correction * (deviation / std::sqrt(double(sampled))) * factor);
}

glm::ivec3 CellsPerAxis(const glm::vec3& extent, int divisions)
{
    glm::ivec3 cells(divisions);
    for (int axis = 0; axis < 3; ++axis)
    {
        // An extent of (300, 300, 100) just qualifies, since 3 * 100 <= 300, so z stays in one
        // piece. The search stops at the first such axis, so no more than one is left whole.
        if (3 * extent[axis] <= std::min(extent[(axis + 1) % 3], extent[(axis + 2) % 3]))
        {
            cells[axis] = 1;
            break;
        }
    }
    return cells;
}

/// The planes that cut a box into cells. Each comes from its index, so no rounding error builds up.
class Lattice
{
public:
    Lattice(const glm::vec3& min, const glm::vec3& max, const glm::ivec3& cells)
        : m_cells(cells), m_cellSize((max - min) / glm::vec3(cells))
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            // The clamp keeps rounding from lifting a plane above the upper bound, as
            // `equal_range` needs the planes in ascending order. The last plane is the bound
            // itself, so that a point exactly on that face is found.
            for (int i = 0; i < cells[axis]; ++i)
                m_planes[axis].push_back(std::min(min[axis] + float(i) * m_cellSize[axis], max[axis]));
            m_planes[axis].push_back(max[axis]);
        }
    }

    /// Nothing as soon as a cell overflows.
    std::optional<RegionGrid> Bin(const std::vector<glm::vec3>& points) const
    {
        std::vector<int> counts(size_t(m_cells.x) * m_cells.y * m_cells.z);
        for (const glm::vec3& point : points)
        {
            const glm::ivec2 xs = CellsAt(0, point.x), ys = CellsAt(1, point.y), zs = CellsAt(2, point.z);
            // A point inside a cell is counted once, one on a shared face twice and one on an
            // inner corner eight times, so the counts can add up to more than the number of
            // points.
            for (int z = zs[0]; z < zs[1]; ++z)
                for (int y = ys[0]; y < ys[1]; ++y)
                    for (int x = xs[0]; x < xs[1]; ++x)
                        if (++counts[x + m_cells.x * (y + m_cells.y * z)] > RegionGrid::k_maxPointsPerRegion)
                            return std::nullopt;
        }
        return RegionGrid{m_cellSize, GetOrigins(), std::move(counts)};
    }

private:
    /// The first cell that touches the coordinate, and the one after the last.
    glm::ivec2 CellsAt(int axis, float coordinate) const
    {
        // With planes at 0, 10, 20 and 30, a coordinate of 15 gives {1, 2}, which is cell 1 alone,
        // and 10 gives {0, 2}, which is cells 0 and 1. The limits keep 0 in the first cell and 30
        // in the last. Coordinates outside the box give an empty range.
        const std::vector<float>& planes = m_planes[axis];
        const auto [first, last] = std::equal_range(planes.begin(), planes.end(), coordinate);
        return {std::max(int(first - planes.begin()) - 1, 0), std::min(int(last - planes.begin()), m_cells[axis])};
    }

    std::vector<glm::vec3> GetOrigins() const
    {
        std::vector<glm::vec3> origins;
        // The same order as the index in `Bin`, so that origins and counts correspond by position.
        for (int z = 0; z < m_cells.z; ++z)
            for (int y = 0; y < m_cells.y; ++y)
                for (int x = 0; x < m_cells.x; ++x)
                    origins.emplace_back(m_planes[0][x], m_planes[1][y], m_planes[2][z]);
        return origins;
    }

    glm::ivec3 m_cells;
    glm::vec3 m_cellSize;
    std::array<std::vector<float>, 3> m_planes;
};
} // namespace

void ProofSession::Summarise()
{
    std::vector<float> samples;
    totalTime = 0;
    for (const auto& [region, seconds] : regionTimes)
    {
        totalTime += seconds;
        // The current region joins the sample before any time has passed in it, but only if it has
        // an entry in `regionTimes`.
        if (seconds > 0 || region == currentRegion)
            samples.push_back(float(regionCounts[region]));
    }

    // At least 1, so that an empty sample gives zeros instead of a division by zero.
    const float sampleCount = std::max(float(samples.size()), 1.0f);
    regionMean = float(std::accumulate(samples.begin(), samples.end(), 0.0)) / sampleCount;
    double squares = 0;
    for (const float sample : samples)
        squares += (sample - regionMean) * (sample - regionMean);

    // Divides by the sample size, not by one less: counts of 4 and 8 have a mean of 6 and a
    // deviation of sqrt(8 / 2) = 2. With 10 regions the predicted total is then 60.
    regionStdDev = std::sqrt(float(squares) / sampleCount);
    samplingError = SamplingError(regionStdDev, regionsProofed, regionCount);
    predictedTotal = float(regionCount) * regionMean;
    finalCount = originalCount + falseNegatives - falsePositives;
}

void ProofSession::Serialise(ZRSerialisation::Serialiser& s)
{
    // The values carry no names, so their order and types are the stored format. A change here
    // makes sessions already stored unreadable or wrong.
    s(regionsProofed, regionCount, falseNegatives, falsePositives, currentRegion, stride, originalCount, finalCount);
    s(predictedTotal, totalTime, percentProofed, regionMean, regionStdDev, samplingError);
    s(regionSize, boundsMin, boundsMax, visitedRegions, regionOrigins, regionTimes, regionCounts);
}

std::optional<RegionGrid> RegionGrid::Divide(const glm::vec3& min, const glm::vec3& max,
                                             const std::vector<glm::vec3>& points)
{
    if (points.size() <= k_maxPointsPerRegion)
        return RegionGrid{max - min, {min}, {int(points.size())}};

    // Starts at the first division that could be enough, as coarser grids have too few cells for
    // the points. For 2,750 points that is 3, since 2 * 2 * 2 is below 27 and 3 * 3 * 3 is not.
    int divisions = 1;
    while (size_t(divisions) * divisions * divisions < points.size() / k_maxPointsPerRegion)
        ++divisions;

    for (; divisions <= k_maxDivisions; ++divisions)
    {
        const glm::ivec3 cells = CellsPerAxis(max - min, divisions);
        if (cells.x * cells.y * cells.z > k_maxRegions)
            break;
        if (std::optional<RegionGrid> grid = Lattice(min, max, cells).Bin(points))
            return grid;
    }
    return std::nullopt;
}
} // namespace Counts
