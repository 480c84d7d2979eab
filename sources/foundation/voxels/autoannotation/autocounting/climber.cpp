#include "foundation/voxels/autoannotation/autocounting/climber.h"

#include "foundation/voxels/autoannotation/autocounting/kdtree.h"
#include "foundation/voxels/raster.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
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

/// A raster's values with x fastest and no padding, and for each voxel the largest value in the window of a climb
/// around it, cut at the faces as the climb cuts it.
class ClimbField
{
public:
    ClimbField(const Raster& raster, const glm::ivec3& spacing) : m_size(raster.GetSize())
    {
        m_values.resize(size_t(m_size.x) * m_size.y * m_size.z);
        for (int z = 0; z < m_size.z; ++z)
            for (int y = 0; y < m_size.y; ++y)
                std::copy_n(raster.GetScanLinePtr(y, z), m_size.x, m_values.begin() + ptrdiff_t(Index({0, y, z})));
        m_maxima = m_values;
        for (int axis = 0; axis < 3; ++axis)
            SpreadMaxima(axis, spacing[axis]);
    }

    const glm::ivec3& GetSize() const { return m_size; }
    size_t Index(const glm::ivec3& p) const { return (size_t(p.z) * m_size.y + size_t(p.y)) * m_size.x + size_t(p.x); }
    uint8_t At(const glm::ivec3& p) const { return m_values[Index(p)]; }
    uint8_t WindowMaximum(const glm::ivec3& p) const { return m_maxima[Index(p)]; }
    /// The row of values at y and z.
    const uint8_t* Row(int y, int z) const { return m_values.data() + Index({0, y, z}); }

private:
    /// Each voxel takes the largest value within `radius` along the axis, one axis after the other.
    void SpreadMaxima(int axis, int radius)
    {
        const std::vector<uint8_t> along = m_maxima;
        for (int shift = 1; shift <= radius && shift < m_size[axis]; ++shift)
        {
            TakeShifted(along, axis, shift);
            TakeShifted(along, axis, -shift);
        }
    }

    /// Each voxel whose neighbour `shift` voxels along the axis lies inside takes that neighbour's value if larger.
    void TakeShifted(const std::vector<uint8_t>& along, int axis, int shift)
    {
        glm::ivec3 lo(0), hi = m_size;
        (shift > 0 ? hi[axis] : lo[axis]) -= shift;
        glm::ivec3 step(0);
        step[axis] = shift;
        const ptrdiff_t offset = ptrdiff_t(Index(glm::abs(step))) * (shift > 0 ? 1 : -1);
        for (int z = lo.z; z < hi.z; ++z)
            for (int y = lo.y; y < hi.y; ++y)
            {
                const size_t row = Index({0, y, z});
                uint8_t* out = m_maxima.data() + row;
                const uint8_t* in = along.data() + ptrdiff_t(row) + offset;
                for (int x = lo.x; x < hi.x; ++x)
                    out[x] = std::max(out[x], in[x]);
            }
    }

    glm::ivec3 m_size;
    std::vector<uint8_t> m_values;
    std::vector<uint8_t> m_maxima;
};

/// A float sum of whole numbers is exact below this, whatever the order of the terms.
constexpr int64_t k_exactFloatSum = int64_t(1) << 24;

/// The centre of a window whose voxels all hold the maximum, computed as a sum over them would give it; nothing if
/// such a sum would round.
std::optional<glm::vec3> CentreOfWholeWindow(const glm::ivec3& lo, const glm::ivec3& hi)
{
    const glm::ivec3 extent = hi - lo;
    const int64_t count = int64_t(extent.x) * extent.y * extent.z;
    glm::vec3 sum;
    for (int axis = 0; axis < 3; ++axis)
    {
        const int64_t total = count / extent[axis] * (int64_t(lo[axis]) + hi[axis] - 1) * extent[axis] / 2;
        if (total >= k_exactFloatSum)
            return std::nullopt;
        sum[axis] = float(total);
    }
    return sum * (1.0f / float(count));
}

/// The centre of the voxels of the window that hold its maximum, summed in the order of a walk over the window.
glm::vec3 CentreOfMaxima(const ClimbField& field, const glm::ivec3& lo, const glm::ivec3& hi, uint8_t maximum)
{
    glm::vec3 sum(0);
    int count = 0;
    for (int z = lo.z; z < hi.z; ++z)
        for (int y = lo.y; y < hi.y; ++y)
        {
            const uint8_t* row = field.Row(y, z);
            for (int x = lo.x; x < hi.x; ++x)
            {
                if (row[x] == maximum)
                {
                    sum += glm::vec3(x, y, z);
                    ++count;
                }
            }
        }
    return sum * (1.0f / float(count));
}

/// The climb of one start point: where it ends.
glm::ivec3 Climb(const ClimbField& field, glm::ivec3 p, const glm::ivec3& spacing)
{
    for (int step = 0; step < k_maxSteps; ++step)
    {
        const glm::ivec3 lo = glm::max(glm::ivec3(0), p - spacing);
        const glm::ivec3 hi = glm::min(field.GetSize(), p + spacing + 1);
        const uint8_t maximum = field.WindowMaximum(p);
        // Away from the objects every voxel holds the maximum of 0.
        std::optional<glm::vec3> centre = maximum == 0 ? CentreOfWholeWindow(lo, hi) : std::nullopt;
        if (!centre)
            centre = CentreOfMaxima(field, lo, hi, maximum);
        const glm::ivec3 next(glm::round(*centre));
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

std::vector<glm::vec3> Climber::ClimbOnCPU(const Raster& raster, const glm::vec3& origin,
                                           const glm::vec3& levelScale) const
{
    const glm::ivec3 spacing = GetSpacing(levelScale);
    const ClimbField field(raster, spacing);
    const glm::ivec3 size = field.GetSize();
    std::vector<glm::vec3> points;
    for (int x = 0; x < size.x; x += spacing.x)
        for (int y = 0; y < size.y; y += spacing.y)
            for (int z = 0; z < size.z; z += spacing.z)
            {
                const glm::ivec3 end = Climb(field, {x, y, z}, spacing);
                if (field.At(end) > k_objectThreshold)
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

float Climber::GetProgress() const { return float(m_done) * k_phaseProgress / float(m_total) + m_progressBase; }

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
