#include "foundation/voxels/imageprocessing/supervoxels/slic.h"

#include "foundation/voxels/imageprocessing/supervoxels/maskedvoxels.h"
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
constexpr double k_seedCountTolerance = 0.1;
/// A piece of a supervoxel smaller than this share of the mean supervoxel joins a neighbour.
constexpr float k_smallestPieceShare = 0.5f;
constexpr uint32_t k_largestLabel = std::numeric_limits<uint16_t>::max();
constexpr int32_t k_noCluster = -1;

/// Voxels from `low` up to but not including `high`.
struct Box
{
    glm::ivec3 low{0};
    glm::ivec3 high{0};

    bool Empty() const { return glm::any(glm::lessThanEqual(high, low)); }
    Box Within(const Box& other) const { return {glm::max(low, other.low), glm::min(high, other.high)}; }
};

/// The mask's box is cut into blocks small enough that the values of one stay in a core's cache while every cluster
/// that reaches it is measured against its voxels.
constexpr glm::ivec3 k_blockSize{32, 16, 8};
constexpr size_t k_blockVoxels = size_t(k_blockSize.x) * k_blockSize.y * k_blockSize.z;

/// A run, or the part of it, that lies in one block: where its voxels lie among the masked voxels and within the
/// block.
struct BlockRun
{
    size_t number;
    uint16_t offset;
    uint16_t length;
};
static_assert(k_blockVoxels <= std::numeric_limits<uint16_t>::max());

/// The blocks of the mask's box, each with the runs of its masked voxels, the box of them and the clusters that reach
/// them.
class Blocks
{
public:
    explicit Blocks(const MaskedVoxels& voxels)
        : m_origin(voxels.BoxMin()),
          m_counts((voxels.BoxEnd() - voxels.BoxMin() + k_blockSize - 1) / k_blockSize),
          m_masked(Count(),
                   Box{glm::ivec3(std::numeric_limits<int>::max()), glm::ivec3(std::numeric_limits<int>::min())}),
          m_runs(Count()),
          m_reaching(Count())
    {
        for (const MaskedVoxels::Run& run : voxels.Runs())
            for (int x = 0; x < run.length;)
            {
                const glm::ivec3 p = run.first + glm::ivec3(x, 0, 0);
                const size_t b = BlockOf(p);
                const int length = std::min(run.length - x, Low(b).x + k_blockSize.x - p.x);
                m_runs[b].push_back({run.number + size_t(x), uint16_t(Offset(b, p)), uint16_t(length)});
                m_masked[b].low = glm::min(m_masked[b].low, p);
                m_masked[b].high = glm::max(m_masked[b].high, p + glm::ivec3(length, 1, 1));
                x += length;
            }
    }

    size_t Count() const { return size_t(m_counts.x) * m_counts.y * m_counts.z; }

    /// The first voxel of block b, whose voxels may reach beyond the mask's box.
    glm::ivec3 Low(size_t b) const
    {
        const glm::ivec3 block(int(b % size_t(m_counts.x)), int(b / size_t(m_counts.x) % size_t(m_counts.y)),
                               int(b / (size_t(m_counts.x) * m_counts.y)));
        return m_origin + block * k_blockSize;
    }

    /// Where voxel p of block b lies within the block, x fastest.
    size_t Offset(size_t b, glm::ivec3 p) const
    {
        const glm::ivec3 within = p - Low(b);
        return (size_t(within.z) * k_blockSize.y + size_t(within.y)) * k_blockSize.x + size_t(within.x);
    }

    const Box& Masked(size_t b) const { return m_masked[b]; }
    const std::vector<BlockRun>& Runs(size_t b) const { return m_runs[b]; }
    const std::vector<int32_t>& Reaching(size_t b) const { return m_reaching[b]; }

    /// Lists for each block the windows that overlap its masked voxels, by their index, in ascending order.
    void ListReaching(const std::vector<Box>& windows)
    {
        for (std::vector<int32_t>& reaching : m_reaching)
            reaching.clear();
        for (size_t k = 0; k < windows.size(); ++k)
        {
            if (windows[k].Empty())
                continue;
            const glm::ivec3 first = BlockCoordinates(windows[k].low);
            const glm::ivec3 last = BlockCoordinates(windows[k].high - 1);
            for (int z = first.z; z <= last.z; ++z)
                for (int y = first.y; y <= last.y; ++y)
                    for (int x = first.x; x <= last.x; ++x)
                    {
                        const size_t b = BlockIndex({x, y, z});
                        if (!windows[k].Within(m_masked[b]).Empty())
                            m_reaching[b].push_back(int32_t(k));
                    }
        }
    }

private:
    glm::ivec3 BlockCoordinates(glm::ivec3 voxel) const { return (voxel - m_origin) / k_blockSize; }
    size_t BlockIndex(glm::ivec3 block) const
    {
        return (size_t(block.z) * m_counts.y + block.y) * m_counts.x + block.x;
    }
    size_t BlockOf(glm::ivec3 voxel) const { return BlockIndex(BlockCoordinates(voxel)); }

    glm::ivec3 m_origin;
    glm::ivec3 m_counts;
    std::vector<Box> m_masked;
    std::vector<std::vector<BlockRun>> m_runs;
    std::vector<std::vector<int32_t>> m_reaching;
};

/// The masked voxels' components as floats from 0 to 1 over their range, divided by the compactness, so that a
/// squared difference of them weighs as much as a squared distance of one grid step.
template <int C>
std::vector<float> ReadFeatures(const Raster& data, const MaskedVoxels& voxels, float compactness)
{
    std::vector<float> features(voxels.Count() * C);
    float lowest = std::numeric_limits<float>::max();
    float highest = std::numeric_limits<float>::lowest();
    DispatchComponentType(data.GetComponentType(), [&]<class T>() {
        voxels.ForEachInside([&](size_t n, glm::ivec3 p) {
            const T* voxel = data.Row<T>(p.y, p.z) + size_t(p.x) * C;
            for (int c = 0; c < C; ++c)
            {
                const float value = float(voxel[c]);
                features[n * C + c] = value;
                lowest = std::min(lowest, value);
                highest = std::max(highest, value);
            }
        });
    });
    const float scale = highest > lowest ? 1.0f / ((highest - lowest) * compactness) : 0.0f;
    for (float& feature : features)
        feature = (feature - lowest) * scale;
    return features;
}

template <int C>
struct Cluster
{
    glm::vec3 position{0};
    std::array<float, C> feature{};
};

/// One cluster measured along a row of voxels, with what it needs in values of its own, so that the compiler sees
/// that the stores change none of them and measures several voxels at a time.
template <int C>
struct RowClaim
{
    int32_t k;
    /// The x of the voxels at the rows' first values.
    int firstX;
    float centreX;
    float spacingX;
    float spatialWeight;
    float dyz;
    std::array<float, C> feature;

    /// Claims the voxels from `low` to `high` that lie nearer to the cluster than their `distance`.
    void Claim(int low, int high, const float* __restrict features, float* __restrict distance,
               int32_t* __restrict claimed) const
    {
        for (int x = low; x < high; ++x)
        {
            const auto i = size_t(x - firstX);
            const float dx = (float(x) - centreX) * spacingX;
            float d = spatialWeight * (dx * dx + dyz);
            for (int c = 0; c < C; ++c)
            {
                const float df = features[i * C + size_t(c)] - feature[size_t(c)];
                d += df * df;
            }
            // A choice by mask, which the compiler makes for several voxels at once, as it does not a choice between
            // integers by a comparison of floats.
            const int32_t nearer = -int32_t(d < distance[i]);
            distance[i] = std::min(distance[i], d);
            claimed[i] = (k & nearer) | (claimed[i] & ~nearer);
        }
    }
};

/// One block's masked voxels gathered into a box of the block's size, where the clusters that reach the block claim
/// them.
template <int C>
struct BlockClaims
{
    /// Below every distance, so that no cluster claims a voxel outside the mask.
    static constexpr float k_belowAll = -1.0f;

    std::vector<float> features = std::vector<float>(k_blockVoxels * C);
    std::vector<float> distance = std::vector<float>(k_blockVoxels);
    std::vector<int32_t> cluster = std::vector<int32_t>(k_blockVoxels);

    void Gather(const std::vector<BlockRun>& runs, const std::vector<float>& allFeatures,
                const std::vector<int32_t>& nearest)
    {
        std::fill(distance.begin(), distance.end(), k_belowAll);
        for (const BlockRun& run : runs)
        {
            std::copy_n(&allFeatures[run.number * C], run.length * C, &features[run.offset * C]);
            std::copy_n(&nearest[run.number], run.length, &cluster[run.offset]);
            std::fill_n(&distance[run.offset], run.length, std::numeric_limits<float>::max());
        }
    }

    /// Whether any voxel's cluster changed.
    bool Scatter(const std::vector<BlockRun>& runs, std::vector<int32_t>& nearest) const
    {
        bool changed = false;
        for (const BlockRun& run : runs)
        {
            const int32_t* from = &cluster[run.offset];
            int32_t* to = &nearest[run.number];
            changed = changed || !std::equal(from, from + run.length, to);
            std::copy_n(from, run.length, to);
        }
        return changed;
    }
};

template <int C>
class Clustering
{
public:
    Clustering(const Raster& data, const MaskedVoxels& voxels, glm::vec3 spacing, float compactness, int segmentCount)
        : m_voxels(voxels),
          m_blocks(voxels),
          m_features(ReadFeatures<C>(data, voxels, compactness)),
          m_spacing(spacing),
          m_nearest(voxels.Count(), k_noCluster)
    {
        PlaceSeeds(segmentCount);
        m_window = PlanWindow();
        m_spatialWeight = float(std::min(1.0 / (m_step * m_step), double(std::numeric_limits<float>::max())));
    }

    /// The cluster of every masked voxel by its number, k_noCluster where no cluster reached.
    std::vector<int32_t> Run()
    {
        for (int iteration = 0; iteration < k_maximumIterations; ++iteration)
        {
            if (!Assign())
                break;
            MoveCentres();
        }
        return std::move(m_nearest);
    }

    size_t ClusterCount() const { return m_clusters.size(); }

private:
    Cluster<C> ClusterAt(size_t number, glm::ivec3 voxel) const
    {
        Cluster<C> cluster;
        cluster.position = glm::vec3(voxel);
        std::copy_n(&m_features[number * C], C, cluster.feature.begin());
        return cluster;
    }

    /// Grid points `step` apart (in the units of the spacing) over the mask's box, those that fall inside it. Points
    /// closer than a voxel would only repeat seeds, so the grid has at most one point per voxel, and each point is
    /// placed from its index, whatever the spacing.
    std::vector<Cluster<C>> GridSeeds(double step) const
    {
        const glm::dvec3 extent(m_voxels.BoxEnd() - m_voxels.BoxMin());
        const glm::dvec3 pitch = glm::max(glm::dvec3(step) / glm::dvec3(m_spacing), glm::dvec3(1));
        const glm::dvec3 first = 0.5 * glm::min(pitch, extent);
        const glm::ivec3 counts(glm::ceil((extent - first) / pitch));
        std::vector<Cluster<C>> seeds;
        for (int k = 0; k < counts.z; ++k)
            for (int j = 0; j < counts.y; ++j)
                for (int i = 0; i < counts.x; ++i)
                {
                    const glm::ivec3 voxel = m_voxels.BoxMin() + glm::ivec3(first + glm::dvec3(i, j, k) * pitch);
                    const size_t number = m_voxels.Find(voxel);
                    if (number != MaskedVoxels::k_outside)
                        seeds.push_back(ClusterAt(number, voxel));
                }
        return seeds;
    }

    /// The step starts as the side of a cube that holds one n-th of the masked volume. Where the mask fills its box
    /// unevenly the grid puts another count into it, so the step is corrected by the count it gave. The step kept is
    /// that of the last grid, which the windows must cover. In double precision, which holds the volume of any float
    /// spacing.
    void PlaceSeeds(int segmentCount)
    {
        const glm::dvec3 spacing(m_spacing);
        const double volume = double(m_voxels.Count()) * spacing.x * spacing.y * spacing.z;
        m_step = std::cbrt(volume / double(segmentCount));
        for (int round = 1;; ++round)
        {
            m_clusters = GridSeeds(m_step);
            const double ratio = double(m_clusters.size()) / double(segmentCount);
            if (std::abs(ratio - 1.0) <= k_seedCountTolerance || round == k_seedGridRounds)
                break;
            m_step *= ratio > 0.0 ? std::cbrt(ratio) : 0.5;
        }
        if (m_clusters.empty())
            m_clusters.push_back(ClusterAt(0, m_voxels.Runs().front().first));
    }

    /// The voxels around a cluster's centre within a step on each axis, no more than the mask's box holds.
    glm::ivec3 PlanWindow() const
    {
        const glm::dvec3 extent(m_voxels.BoxEnd() - m_voxels.BoxMin());
        return glm::ivec3(glm::ceil(glm::min(glm::dvec3(m_step) / glm::dvec3(m_spacing), extent)));
    }

    /// The voxels that a cluster is measured against: those within the window around its centre's voxel.
    Box Window(const Cluster<C>& cluster) const
    {
        const glm::ivec3 centre = glm::ivec3(glm::round(cluster.position));
        return {glm::max(centre - m_window, m_voxels.BoxMin()), glm::min(centre + m_window + 1, m_voxels.BoxEnd())};
    }

    /// Gives each masked voxel the nearest of the clusters whose window holds it, the first of equally near ones; a
    /// voxel that no window holds keeps its cluster. Block by block, so that the clusters around a block measure
    /// voxels that are in the cache. Whether any voxel's cluster changed.
    bool Assign()
    {
        std::vector<Box> windows(m_clusters.size());
        std::transform(m_clusters.begin(), m_clusters.end(), windows.begin(),
                       [&](const Cluster<C>& cluster) { return Window(cluster); });
        m_blocks.ListReaching(windows);
        bool changed = false;
        for (size_t b = 0; b < m_blocks.Count(); ++b)
        {
            if (m_blocks.Reaching(b).empty())
                continue;
            m_claims.Gather(m_blocks.Runs(b), m_features, m_nearest);
            for (int32_t k : m_blocks.Reaching(b))
                Claim(b, k, windows[size_t(k)].Within(m_blocks.Masked(b)));
            changed |= m_claims.Scatter(m_blocks.Runs(b), m_nearest);
        }
        return changed;
    }

    /// Claims for cluster k the voxels of `part`, within block b, that lie nearer to it than to every cluster before.
    void Claim(size_t b, int32_t k, const Box& part)
    {
        const Cluster<C>& cluster = m_clusters[size_t(k)];
        const int firstX = m_blocks.Low(b).x;
        RowClaim<C> row{k, firstX, cluster.position.x, m_spacing.x, m_spatialWeight, 0.0f, cluster.feature};
        for (int z = part.low.z; z < part.high.z; ++z)
        {
            const float dz = (float(z) - cluster.position.z) * m_spacing.z;
            for (int y = part.low.y; y < part.high.y; ++y)
            {
                const float dy = (float(y) - cluster.position.y) * m_spacing.y;
                row.dyz = dy * dy + dz * dz;
                const size_t start = m_blocks.Offset(b, {firstX, y, z});
                row.Claim(part.low.x, part.high.x, &m_claims.features[start * C], &m_claims.distance[start],
                          &m_claims.cluster[start]);
            }
        }
    }

    /// Each cluster moves to the mean position and intensity of its voxels; one without voxels stays. The sums run
    /// in scan order.
    void MoveCentres()
    {
        std::vector<Cluster<C>> sums(m_clusters.size());
        std::vector<uint32_t> counts(m_clusters.size());
        m_voxels.ForEachInside([&](size_t n, glm::ivec3 p) {
            const int32_t k = m_nearest[n];
            if (k == k_noCluster)
                return;
            Cluster<C>& sum = sums[size_t(k)];
            sum.position += glm::vec3(p);
            for (int c = 0; c < C; ++c)
                sum.feature[size_t(c)] += m_features[n * C + c];
            ++counts[size_t(k)];
        });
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

    const MaskedVoxels& m_voxels;
    Blocks m_blocks;
    /// The masked voxels' features and clusters, by their number.
    std::vector<float> m_features;
    glm::vec3 m_spacing;
    std::vector<int32_t> m_nearest;
    double m_step = 0;
    float m_spatialWeight = 0;
    glm::ivec3 m_window{0};
    std::vector<Cluster<C>> m_clusters;
    BlockClaims<C> m_claims;
};

/// The face-connected pieces of the clusters, numbered in scan order of their first voxels.
struct Pieces
{
    static constexpr uint32_t k_none = std::numeric_limits<uint32_t>::max();

    /// The piece of each masked voxel, by the voxel's number.
    std::vector<uint32_t> ofVoxel;
    std::vector<size_t> sizes;
    std::vector<int32_t> clusters;

    /// Joins each voxel to the earlier neighbours of its cluster, so that the root of a piece is its first voxel.
    Pieces(const MaskedVoxels& voxels, const std::vector<int32_t>& nearest) : ofVoxel(voxels.Count())
    {
        std::vector<size_t> parent(voxels.Count());
        std::iota(parent.begin(), parent.end(), size_t(0));
        const auto root = [&](size_t n) {
            while (parent[n] != n)
                n = parent[n] = parent[parent[n]];
            return n;
        };
        voxels.ForEachInsideWithNeighbours([&](size_t n, const MaskedVoxels::Neighbours& neighbours) {
            for (MaskedVoxels::Neighbour earlier : {MaskedVoxels::Left, MaskedVoxels::Below, MaskedVoxels::Behind})
            {
                const size_t m = neighbours[earlier];
                if (m == MaskedVoxels::k_outside || nearest[m] != nearest[n])
                    continue;
                const size_t a = root(n);
                const size_t b = root(m);
                parent[std::max(a, b)] = std::min(a, b);
            }
        });
        for (size_t n = 0; n < voxels.Count(); ++n)
        {
            const size_t first = root(n);
            if (first == n)
            {
                ofVoxel[n] = uint32_t(sizes.size());
                sizes.push_back(0);
                clusters.push_back(nearest[n]);
            }
            else
                ofVoxel[n] = ofVoxel[first];
            ++sizes[ofVoxel[n]];
        }
    }

    size_t Count() const { return sizes.size(); }
};

/// For each piece the largest piece that touches it, the first met of equally large ones, or k_none.
std::vector<uint32_t> LargestNeighbours(const MaskedVoxels& voxels, const Pieces& pieces)
{
    std::vector<uint32_t> largest(pieces.Count(), Pieces::k_none);
    voxels.ForEachInsideWithNeighbours([&](size_t n, const MaskedVoxels::Neighbours& neighbours) {
        const uint32_t own = pieces.ofVoxel[n];
        uint32_t& best = largest[own];
        for (const size_t neighbour : neighbours)
        {
            if (neighbour == MaskedVoxels::k_outside)
                continue;
            const uint32_t other = pieces.ofVoxel[neighbour];
            if (other != own && (best == Pieces::k_none || pieces.sizes[other] > pieces.sizes[best]))
                best = other;
        }
    });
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
Raster LabelPieces(const MaskedVoxels& voxels, const std::vector<int32_t>& nearest, size_t clusterCount)
{
    const Pieces pieces(voxels, nearest);
    const std::vector<uint32_t> largest = LargestNeighbours(voxels, pieces);
    const size_t mean = std::max<size_t>(1, voxels.Count() / clusterCount);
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
    Raster labels = Raster::ConstructEmpty(Raster::R16, voxels.GetSize());
    voxels.ForEachInside([&](size_t n, glm::ivec3 p) {
        uint32_t& label = labelOfRoot[root(pieces.ofVoxel[n])];
        if (label == 0)
            label = lastLabel = std::min(lastLabel + 1, k_largestLabel);
        labels.Row<uint16_t>(p.y, p.z)[p.x] = uint16_t(label);
    });
    return labels;
}

template <int C>
Raster Segment(const Raster& data, const MaskedVoxels& voxels, glm::vec3 spacing, float compactness, int segmentCount)
{
    Clustering<C> clustering(data, voxels, spacing, compactness, segmentCount);
    const std::vector<int32_t> nearest = clustering.Run();
    return LabelPieces(voxels, nearest, clustering.ClusterCount());
}

bool IsPositive(float value) { return std::isfinite(value) && value > 0.0f; }
} // namespace

Raster SegmentSupervoxels(const Raster& data, const Raster& mask, glm::vec3 voxelSize, float compactness,
                          int segmentCount)
{
    const bool arguments = data.Valid() && mask.Valid() && mask.GetDataType() == Raster::R8 &&
                           mask.GetSize() == data.GetSize() && IsPositive(voxelSize.x) && IsPositive(voxelSize.y) &&
                           IsPositive(voxelSize.z) && IsPositive(compactness) && segmentCount > 0;
    if (!arguments)
        return {};
    const MaskedVoxels voxels(mask);
    if (voxels.Count() == 0)
        return {};
    segmentCount = int(std::min({size_t(segmentCount), voxels.Count(), size_t(k_largestLabel)}));
    switch (data.GetChannelCount())
    {
    case 1:
        return Segment<1>(data, voxels, voxelSize, compactness, segmentCount);
    case 2:
        return Segment<2>(data, voxels, voxelSize, compactness, segmentCount);
    case 3:
        return Segment<3>(data, voxels, voxelSize, compactness, segmentCount);
    default:
        return Segment<4>(data, voxels, voxelSize, compactness, segmentCount);
    }
}
