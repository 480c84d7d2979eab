#include "foundation/voxels/imageprocessing/supervoxels/slic.h"

#include "foundation/voxels/voxeldispatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace
{
constexpr int k_maximumIterations = 10;
/// Rounds of adjusting the grid until it puts about the asked number of seeds into the mask.
constexpr int k_seedGridRounds = 4;
constexpr float k_seedCountTolerance = 0.1f;
/// A piece of a supervoxel smaller than this share of the mean supervoxel joins a neighbour.
constexpr float k_smallestPieceShare = 0.5f;
constexpr uint32_t k_largestLabel = std::numeric_limits<uint16_t>::max();
constexpr int32_t k_noCluster = -1;

/// The voxels of the mask and of the data, unpadded, x fastest.
struct Grid
{
    glm::ivec3 size{0};
    glm::ivec3 boxMin{std::numeric_limits<int>::max()};
    glm::ivec3 boxEnd{std::numeric_limits<int>::min()};
    size_t insideCount = 0;
    std::vector<uint8_t> inside;

    size_t Index(int x, int y, int z) const { return (size_t(z) * size.y + y) * size.x + x; }
    size_t Index(glm::ivec3 p) const { return Index(p.x, p.y, p.z); }
    glm::ivec3 Position(size_t i) const
    {
        return {int(i % size_t(size.x)), int(i / size_t(size.x) % size_t(size.y)), int(i / (size_t(size.x) * size.y))};
    }
    size_t VoxelCount() const { return size_t(size.x) * size.y * size.z; }
};

Grid ReadMask(const Raster& mask)
{
    Grid grid;
    grid.size = mask.GetSize();
    grid.inside.resize(grid.VoxelCount());
    for (int z = 0; z < grid.size.z; ++z)
        for (int y = 0; y < grid.size.y; ++y)
        {
            const uint8_t* row = mask.Row<uint8_t>(y, z);
            for (int x = 0; x < grid.size.x; ++x)
            {
                if (row[x] == 0)
                    continue;
                grid.inside[grid.Index(x, y, z)] = 1;
                ++grid.insideCount;
                grid.boxMin = glm::min(grid.boxMin, glm::ivec3(x, y, z));
                grid.boxEnd = glm::max(grid.boxEnd, glm::ivec3(x, y, z) + 1);
            }
        }
    return grid;
}

/// The masked voxels' components as floats from 0 to 1 over their range, divided by the compactness, so that a
/// squared difference of them weighs as much as a squared distance of one grid step.
template <int C>
std::vector<float> ReadFeatures(const Raster& data, const Grid& grid, float compactness)
{
    std::vector<float> features(grid.VoxelCount() * C);
    float lowest = std::numeric_limits<float>::max();
    float highest = std::numeric_limits<float>::lowest();
    DispatchComponentType(data.GetComponentType(), [&]<class T>() {
        for (int z = grid.boxMin.z; z < grid.boxEnd.z; ++z)
            for (int y = grid.boxMin.y; y < grid.boxEnd.y; ++y)
            {
                const T* row = data.Row<T>(y, z);
                for (int x = grid.boxMin.x; x < grid.boxEnd.x; ++x)
                {
                    const size_t i = grid.Index(x, y, z);
                    if (!grid.inside[i])
                        continue;
                    for (int c = 0; c < C; ++c)
                    {
                        const float value = float(row[size_t(x) * C + c]);
                        features[i * C + c] = value;
                        lowest = std::min(lowest, value);
                        highest = std::max(highest, value);
                    }
                }
            }
    });
    const float scale = highest > lowest ? 1.0f / ((highest - lowest) * compactness) : 0.0f;
    for (size_t i = 0; i < grid.VoxelCount(); ++i)
        if (grid.inside[i])
            for (int c = 0; c < C; ++c)
                features[i * C + c] = (features[i * C + c] - lowest) * scale;
    return features;
}

template <int C>
struct Cluster
{
    glm::vec3 position{0};
    std::array<float, C> feature{};
};

template <int C>
class Clustering
{
public:
    Clustering(const Grid& grid, std::vector<float> features, glm::vec3 spacing, int segmentCount)
        : m_grid(grid), m_features(std::move(features)), m_spacing(spacing)
    {
        PlaceSeeds(segmentCount);
        m_window = glm::ivec3(glm::ceil(glm::vec3(m_step) / m_spacing));
        m_spatialWeight = 1.0f / (m_step * m_step);
    }

    /// The cluster of every voxel, k_noCluster outside the mask and where no cluster reached.
    std::vector<int32_t> Run()
    {
        std::vector<int32_t> nearest(m_grid.VoxelCount(), k_noCluster);
        std::vector<float> distance(m_grid.VoxelCount());
        for (int iteration = 0; iteration < k_maximumIterations; ++iteration)
        {
            std::fill(distance.begin(), distance.end(), std::numeric_limits<float>::max());
            bool changed = false;
            for (size_t k = 0; k < m_clusters.size(); ++k)
                changed |= Assign(int32_t(k), nearest, distance);
            if (!changed)
                break;
            MoveCentres(nearest);
        }
        return nearest;
    }

    size_t ClusterCount() const { return m_clusters.size(); }

private:
    const float* Feature(size_t i) const { return &m_features[i * C]; }

    Cluster<C> ClusterAt(glm::ivec3 voxel) const
    {
        Cluster<C> cluster;
        cluster.position = glm::vec3(voxel);
        std::copy_n(Feature(m_grid.Index(voxel)), C, cluster.feature.begin());
        return cluster;
    }

    /// Grid points `step` apart (in the units of the spacing) over the mask's box, those that fall inside it.
    std::vector<Cluster<C>> GridSeeds(float step) const
    {
        std::vector<Cluster<C>> seeds;
        const glm::vec3 pitch = glm::vec3(step) / m_spacing;
        const glm::vec3 first =
            glm::vec3(m_grid.boxMin) + 0.5f * glm::min(pitch, glm::vec3(m_grid.boxEnd - m_grid.boxMin));
        for (float z = first.z; z < float(m_grid.boxEnd.z); z += pitch.z)
            for (float y = first.y; y < float(m_grid.boxEnd.y); y += pitch.y)
                for (float x = first.x; x < float(m_grid.boxEnd.x); x += pitch.x)
                {
                    const glm::ivec3 voxel(x, y, z);
                    if (m_grid.inside[m_grid.Index(voxel)])
                        seeds.push_back(ClusterAt(voxel));
                }
        return seeds;
    }

    /// The step starts as the side of a cube that holds one n-th of the masked volume. Where the mask fills its box
    /// unevenly the grid puts another count into it, so the step is corrected by the count it gave.
    void PlaceSeeds(int segmentCount)
    {
        const float volume = float(m_grid.insideCount) * m_spacing.x * m_spacing.y * m_spacing.z;
        m_step = std::cbrt(volume / float(segmentCount));
        for (int round = 0; round < k_seedGridRounds; ++round)
        {
            m_clusters = GridSeeds(m_step);
            const float ratio = float(m_clusters.size()) / float(segmentCount);
            if (std::abs(ratio - 1.0f) <= k_seedCountTolerance)
                break;
            m_step *= ratio > 0.0f ? std::cbrt(ratio) : 0.5f;
        }
        if (m_clusters.empty())
            m_clusters.push_back(ClusterAt(FirstInside()));
    }

    glm::ivec3 FirstInside() const
    {
        return m_grid.Position(
            size_t(std::find(m_grid.inside.begin(), m_grid.inside.end(), 1) - m_grid.inside.begin()));
    }

    /// Claims the voxels of the cluster's window that lie nearer to it than to every cluster before. Whether any
    /// voxel changed its cluster.
    bool Assign(int32_t k, std::vector<int32_t>& nearest, std::vector<float>& distance) const
    {
        const Cluster<C>& cluster = m_clusters[size_t(k)];
        const glm::ivec3 centre = glm::ivec3(glm::round(cluster.position));
        const glm::ivec3 low = glm::max(centre - m_window, m_grid.boxMin);
        const glm::ivec3 high = glm::min(centre + m_window + 1, m_grid.boxEnd);
        bool changed = false;
        for (int z = low.z; z < high.z; ++z)
        {
            const float dz = (float(z) - cluster.position.z) * m_spacing.z;
            for (int y = low.y; y < high.y; ++y)
            {
                const float dy = (float(y) - cluster.position.y) * m_spacing.y;
                const float dyz = dy * dy + dz * dz;
                const size_t rowStart = m_grid.Index(0, y, z);
                for (int x = low.x; x < high.x; ++x)
                {
                    const size_t i = rowStart + size_t(x);
                    if (!m_grid.inside[i])
                        continue;
                    const float dx = (float(x) - cluster.position.x) * m_spacing.x;
                    float d = m_spatialWeight * (dx * dx + dyz);
                    const float* feature = Feature(i);
                    for (int c = 0; c < C; ++c)
                    {
                        const float df = feature[c] - cluster.feature[size_t(c)];
                        d += df * df;
                    }
                    if (d < distance[i])
                    {
                        distance[i] = d;
                        changed |= nearest[i] != k;
                        nearest[i] = k;
                    }
                }
            }
        }
        return changed;
    }

    /// Each cluster moves to the mean position and intensity of its voxels; one without voxels stays.
    void MoveCentres(const std::vector<int32_t>& nearest)
    {
        std::vector<Cluster<C>> sums(m_clusters.size());
        std::vector<uint32_t> counts(m_clusters.size());
        for (int z = m_grid.boxMin.z; z < m_grid.boxEnd.z; ++z)
            for (int y = m_grid.boxMin.y; y < m_grid.boxEnd.y; ++y)
                for (int x = m_grid.boxMin.x; x < m_grid.boxEnd.x; ++x)
                {
                    const size_t i = m_grid.Index(x, y, z);
                    if (nearest[i] == k_noCluster)
                        continue;
                    Cluster<C>& sum = sums[size_t(nearest[i])];
                    sum.position += glm::vec3(x, y, z);
                    for (int c = 0; c < C; ++c)
                        sum.feature[size_t(c)] += Feature(i)[c];
                    ++counts[size_t(nearest[i])];
                }
        for (size_t k = 0; k < m_clusters.size(); ++k)
        {
            if (counts[k] == 0)
                continue;
            const float share = 1.0f / float(counts[k]);
            m_clusters[k].position = sums[k].position * share;
            for (int c = 0; c < C; ++c)
                m_clusters[k].feature[size_t(c)] = sums[k].feature[size_t(c)] * share;
        }
    }

    const Grid& m_grid;
    std::vector<float> m_features;
    glm::vec3 m_spacing;
    float m_step = 0;
    float m_spatialWeight = 0;
    glm::ivec3 m_window{0};
    std::vector<Cluster<C>> m_clusters;
};

constexpr std::array<glm::ivec3, 6> k_faceNeighbours{
    {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}};

/// Calls `visit` with the index of each face neighbour of `p` that lies in the mask.
template <class Visit>
void ForEachNeighbourInside(const Grid& grid, glm::ivec3 p, Visit&& visit)
{
    for (const glm::ivec3& step : k_faceNeighbours)
    {
        const glm::ivec3 q = p + step;
        if (glm::any(glm::lessThan(q, glm::ivec3(0))) || glm::any(glm::greaterThanEqual(q, grid.size)))
            continue;
        const size_t i = grid.Index(q);
        if (grid.inside[i])
            visit(i);
    }
}

/// The face-connected pieces of the clusters, numbered in scan order.
struct Pieces
{
    static constexpr uint32_t k_none = std::numeric_limits<uint32_t>::max();

    std::vector<uint32_t> ofVoxel;
    std::vector<size_t> sizes;
    std::vector<int32_t> clusters;

    Pieces(const Grid& grid, const std::vector<int32_t>& nearest) : ofVoxel(grid.VoxelCount(), k_none)
    {
        std::vector<glm::ivec3> piece;
        for (int z = grid.boxMin.z; z < grid.boxEnd.z; ++z)
            for (int y = grid.boxMin.y; y < grid.boxEnd.y; ++y)
                for (int x = grid.boxMin.x; x < grid.boxEnd.x; ++x)
                {
                    const size_t start = grid.Index(x, y, z);
                    if (!grid.inside[start] || ofVoxel[start] != k_none)
                        continue;
                    const auto id = uint32_t(sizes.size());
                    const int32_t cluster = nearest[start];
                    ofVoxel[start] = id;
                    piece.assign(1, glm::ivec3(x, y, z));
                    for (size_t next = 0; next < piece.size(); ++next)
                        ForEachNeighbourInside(grid, piece[next], [&](size_t i) {
                            if (nearest[i] != cluster || ofVoxel[i] != k_none)
                                return;
                            ofVoxel[i] = id;
                            piece.push_back(grid.Position(i));
                        });
                    sizes.push_back(piece.size());
                    clusters.push_back(cluster);
                }
    }

    size_t Count() const { return sizes.size(); }
};

/// For each piece the largest piece that touches it, or k_none.
std::vector<uint32_t> LargestNeighbours(const Grid& grid, const Pieces& pieces)
{
    std::vector<uint32_t> largest(pieces.Count(), Pieces::k_none);
    for (int z = grid.boxMin.z; z < grid.boxEnd.z; ++z)
        for (int y = grid.boxMin.y; y < grid.boxEnd.y; ++y)
            for (int x = grid.boxMin.x; x < grid.boxEnd.x; ++x)
            {
                const size_t i = grid.Index(x, y, z);
                if (!grid.inside[i])
                    continue;
                const uint32_t own = pieces.ofVoxel[i];
                ForEachNeighbourInside(grid, {x, y, z}, [&](size_t j) {
                    const uint32_t other = pieces.ofVoxel[j];
                    uint32_t& best = largest[own];
                    if (other != own && (best == Pieces::k_none || pieces.sizes[other] > pieces.sizes[best]))
                        best = other;
                });
            }
    return largest;
}

/// Whether a piece is too small to stand alone: below `smallest`, or below `mean` when its cluster has a larger one.
std::vector<bool> SmallPieces(const Pieces& pieces, size_t clusterCount, size_t smallest, size_t mean)
{
    std::vector<size_t> largestOfCluster(clusterCount + 1, 0);
    const auto slot = [&](uint32_t piece) { return size_t(pieces.clusters[piece] + 1); };
    for (uint32_t p = 0; p < pieces.Count(); ++p)
        largestOfCluster[slot(p)] = std::max(largestOfCluster[slot(p)], pieces.sizes[p]);
    std::vector<bool> small(pieces.Count());
    for (uint32_t p = 0; p < pieces.Count(); ++p)
        small[p] =
            pieces.sizes[p] < smallest || (pieces.sizes[p] < mean && pieces.sizes[p] < largestOfCluster[slot(p)]);
    return small;
}

/// Labels 1, 2, ... in scan order for the pieces that stand alone; each small piece joins its largest neighbour, so
/// that every label stays connected. Labels beyond the 16-bit range share the last one.
std::vector<uint32_t> LabelPieces(const Grid& grid, const std::vector<int32_t>& nearest, size_t clusterCount)
{
    const Pieces pieces(grid, nearest);
    const std::vector<uint32_t> largest = LargestNeighbours(grid, pieces);
    const size_t mean = std::max<size_t>(1, grid.insideCount / clusterCount);
    const std::vector<bool> small =
        SmallPieces(pieces, clusterCount, std::max<size_t>(1, size_t(k_smallestPieceShare * float(mean))), mean);

    std::vector<uint32_t> parent(pieces.Count());
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&](uint32_t p) {
        while (parent[p] != p)
            p = parent[p] = parent[parent[p]];
        return p;
    };
    for (uint32_t p = 0; p < pieces.Count(); ++p)
        if (small[p] && largest[p] != Pieces::k_none && root(p) != root(largest[p]))
            parent[root(p)] = root(largest[p]);

    std::vector<uint32_t> labelOfRoot(pieces.Count(), 0);
    uint32_t lastLabel = 0;
    std::vector<uint32_t> labels(grid.VoxelCount(), 0);
    for (size_t i = 0; i < labels.size(); ++i)
    {
        if (!grid.inside[i])
            continue;
        uint32_t& label = labelOfRoot[root(pieces.ofVoxel[i])];
        if (label == 0)
            label = lastLabel = std::min(lastLabel + 1, k_largestLabel);
        labels[i] = label;
    }
    return labels;
}

Raster ToLabelRaster(const Grid& grid, const std::vector<uint32_t>& labels)
{
    Raster raster = Raster::ConstructEmpty(Raster::R16, grid.size);
    for (int z = grid.boxMin.z; z < grid.boxEnd.z; ++z)
        for (int y = grid.boxMin.y; y < grid.boxEnd.y; ++y)
        {
            uint16_t* row = raster.Row<uint16_t>(y, z);
            for (int x = grid.boxMin.x; x < grid.boxEnd.x; ++x)
                row[x] = uint16_t(labels[grid.Index(x, y, z)]);
        }
    return raster;
}

template <int C>
Raster Segment(const Raster& data, const Grid& grid, glm::vec3 spacing, float compactness, int segmentCount)
{
    Clustering<C> clustering(grid, ReadFeatures<C>(data, grid, compactness), spacing, segmentCount);
    const std::vector<int32_t> nearest = clustering.Run();
    return ToLabelRaster(grid, LabelPieces(grid, nearest, clustering.ClusterCount()));
}

bool IsPositive(float value)
{
    return std::isfinite(value) && value > 0.0f;
}
} // namespace

Raster SegmentSupervoxels(const Raster& data, const Raster& mask, glm::vec3 voxelSize, float compactness,
                          int segmentCount)
{
    const bool arguments = data.Valid() && mask.Valid() && mask.GetDataType() == Raster::R8 &&
                           mask.GetSize() == data.GetSize() && IsPositive(voxelSize.x) && IsPositive(voxelSize.y) &&
                           IsPositive(voxelSize.z) && IsPositive(compactness) && segmentCount > 0;
    if (!arguments)
        return {};
    const Grid grid = ReadMask(mask);
    if (grid.insideCount == 0)
        return {};
    segmentCount = int(std::min({size_t(segmentCount), grid.insideCount, size_t(k_largestLabel)}));
    switch (data.GetChannelCount())
    {
    case 1:
        return Segment<1>(data, grid, voxelSize, compactness, segmentCount);
    case 2:
        return Segment<2>(data, grid, voxelSize, compactness, segmentCount);
    case 3:
        return Segment<3>(data, grid, voxelSize, compactness, segmentCount);
    default:
        return Segment<4>(data, grid, voxelSize, compactness, segmentCount);
    }
}
