#include "foundation/voxels/autoannotation/autocounting/climber.h"

#include "foundation/voxels/autoannotation/autocounting/kdtree.h"
#include "foundation/voxels/conversion/blockaccess.h"
#include "foundation/voxels/raster.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr int k_maxSteps = 201;
constexpr uint8_t k_objectThreshold = 127;
constexpr float k_minimumOverlap = 0.1f;
constexpr float k_phaseProgress = 0.2f;

/// The volume two spheres of radius r at distance d share, divided by the volume of their union.
float OverlapWeight(float d, float r)
{
    if (d >= 2 * r)
        return 0;
    if (d == 0)
        return 1;
    const float shared = 0.2617994f * (4 * r + d) * (2 * r - d) * (2 * r - d);
    return shared / (2 * 4.1887903f * r * r * r - shared);
}

struct PositionHash
{
    size_t operator()(const glm::vec3& p) const
    {
        const std::hash<float> hash;
        // Adding zero makes -0 into +0, which compares equal to it.
        return hash(p.x + 0.0f) ^ (hash(p.y + 0.0f) << 1) ^ (hash(p.z + 0.0f) << 2);
    }
};

struct Edge
{
    size_t a;
    size_t b;
    float weight;
};

/// The climb of one start point: where it ends.
glm::ivec3 Climb(Raster& raster, glm::ivec3 p, const glm::ivec3& spacing)
{
    const glm::ivec3 size = raster.GetSize();
    for (int step = 0; step < k_maxSteps; ++step)
    {
        const glm::ivec3 lo = glm::max(glm::ivec3(0), p - spacing);
        const glm::ivec3 hi = glm::min(size, p + spacing + 1);
        const uint8_t maximum = GetMaxValue(raster, lo, hi);
        glm::vec3 sum(0);
        int count = 0;
        for (int z = lo.z; z < hi.z; ++z)
            for (int y = lo.y; y < hi.y; ++y)
            {
                const uint8_t* row = raster.GetScanLinePtr(y, z);
                for (int x = lo.x; x < hi.x; ++x)
                {
                    if (row[x] == maximum)
                    {
                        sum += glm::vec3(x, y, z);
                        ++count;
                    }
                }
            }
        const glm::ivec3 next(glm::round(sum * (1.0f / float(count))));
        if (next == p)
            break;
        p = next;
    }
    return p;
}
} // namespace

Climber::Climber(const glm::vec3& voxelSize, const glm::vec3& kernelSize)
    : m_voxelSize(voxelSize), m_kernelSize(kernelSize)
{
}

glm::ivec3 Climber::GetSpacing(const glm::vec3& levelScale) const
{
    return glm::max(glm::ivec3(glm::max(m_kernelSize, levelScale) / levelScale), glm::ivec3(1));
}

glm::vec3 Climber::ToPhysical(const glm::ivec3& voxel, const glm::vec3& origin, const glm::vec3& levelScale) const
{
    return (glm::vec3(voxel) + 0.5f) * levelScale * m_voxelSize + origin;
}

std::vector<glm::vec3> Climber::ClimbOnCPU(const Raster& tile, const glm::vec3& origin,
                                           const glm::vec3& levelScale) const
{
    Raster raster = tile;
    const glm::ivec3 size = raster.GetSize();
    const glm::ivec3 spacing = GetSpacing(levelScale);
    std::vector<glm::vec3> points;
    for (int x = 0; x < size.x; x += spacing.x)
        for (int y = 0; y < size.y; y += spacing.y)
            for (int z = 0; z < size.z; z += spacing.z)
            {
                const glm::ivec3 end = Climb(raster, {x, y, z}, spacing);
                if (raster.GetScanLinePtr(end.y, end.z)[end.x] > k_objectThreshold)
                    points.push_back(ToPhysical(end, origin, levelScale));
            }
    return points;
}

void Climber::StartPhase(uint64_t total)
{
    m_progressBase = m_progressBase + k_phaseProgress;
    m_done = 0;
    m_total = std::max<uint64_t>(total, 1);
}

float Climber::GetProgress() const
{
    return float(m_done) * k_phaseProgress / float(m_total) + m_progressBase;
}

std::vector<glm::vec3> Climber::FilterPoints(const std::vector<glm::vec3>& points)
{
    // Equal end points become one position that counts them.
    std::unordered_map<glm::vec3, size_t, PositionHash> numbering;
    std::vector<glm::vec3> positions;
    std::vector<float> counts;
    for (const glm::vec3& point : points)
    {
        const auto [entry, isNew] = numbering.try_emplace(point, positions.size());
        if (isNew)
        {
            positions.push_back(point);
            counts.push_back(0);
        }
        ++counts[entry->second];
    }
    const size_t n = positions.size();
    m_total = std::max<uint64_t>(n, 1);

    // The kernel is in voxels, the positions are physical.
    const float r = m_kernelSize.x * m_voxelSize.x;
    std::vector<KDTree::Point> treePoints;
    treePoints.reserve(n);
    for (const glm::vec3& p : positions)
        treePoints.push_back({p.x, p.y, p.z});
    const KDTree tree(std::move(treePoints));
    std::vector<std::vector<uint64_t>> neighbours(n);
    for (size_t i = 0; i < n; ++i)
    {
        neighbours[i] = tree.NeighborhoodIndices({positions[i].x, positions[i].y, positions[i].z}, 2.0 * r);
        Step();
    }
    StartPhase(n);

    auto distance = [&](size_t a, size_t b) { return glm::distance(positions[a], positions[b]); };
    std::vector<Edge> edges;
    for (size_t i = 0; i < n; ++i)
    {
        for (const uint64_t j : neighbours[i])
        {
            const float weight = j == i ? 0 : OverlapWeight(distance(i, j), r);
            if (weight > k_minimumOverlap)
                edges.push_back({i, size_t(j), weight});
        }
        Step();
    }
    StartPhase(edges.size());

    std::vector<float> scores = counts;
    for (const Edge& edge : edges)
    {
        scores[edge.a] += counts[edge.b] * edge.weight;
        scores[edge.b] += counts[edge.a] * edge.weight;
        Step();
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::ranges::stable_sort(order, std::greater<>(), [&](size_t i) { return scores[i]; });
    StartPhase(n);

    // Each best-supported position that is still free absorbs the positions it overlaps enough.
    std::vector<bool> suppressed(n, false);
    std::vector<std::vector<size_t>> groups;
    for (const size_t i : order)
    {
        Step();
        if (suppressed[i])
            continue;
        std::vector<size_t>& members = groups.emplace_back();
        for (const uint64_t j : neighbours[i])
        {
            const float d = distance(i, j);
            if (d < 2 * r && (d == 0 || OverlapWeight(d, r) > k_minimumOverlap))
            {
                members.push_back(size_t(j));
                suppressed[j] = true;
            }
        }
    }
    StartPhase(groups.size());
    if (groups.empty())
        m_done = 1;

    std::vector<glm::vec3> centres;
    centres.reserve(groups.size());
    for (const std::vector<size_t>& members : groups)
    {
        float support = 0;
        for (const size_t m : members)
            support += counts[m];
        glm::vec3 centre(0);
        for (const size_t m : members)
            centre += counts[m] / support * positions[m];
        centres.push_back(centre);
        Step();
    }
    return centres;
}
