#include "foundation/meshset/geometry/meshsplit.h"

#include <algorithm>
#include <cstring>

using namespace VertexLayout;

namespace MeshSplit
{
namespace
{
constexpr uint32_t k_noEdge = UINT32_MAX;

/// The normal and colour words are packed bytes, and what follows them is texture coordinates.
int FirstInterpolatedWord(int stride)
{
    return k_colorWord + (HasColors(stride) ? 1 : 0);
}

Side Opposite(Side side)
{
    return side == Side::Positive ? Side::Negative : Side::Positive;
}

/// One side's mesh as it grows.
struct Half
{
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    /// The source vertex of each of the side's own, in the order in which they were classified.
    std::vector<uint32_t> sourceOf;

    /// The vertex made on a cut edge: the edges' vertices follow the copied ones, in the order in which they were cut.
    uint32_t GetCutVertex(uint32_t edge) const { return uint32_t(sourceOf.size()) + edge; }

    MeshGeometry Finish(int stride)
    {
        MeshGeometry mesh;
        mesh.stride = stride;
        mesh.vertices = std::move(vertices);
        mesh.SetIndices(std::move(indices));
        mesh.FitBox();
        return mesh;
    }
};

class Splitter
{
public:
    Splitter(const MeshGeometry& source, const Plane& plane) : m_source(source), m_plane(plane) {}

    Halves Run()
    {
        Classify();
        ReserveRoom();
        CopyVertices();
        SortTriangles();
        return {GetHalf(Side::Positive).Finish(m_source.stride), GetHalf(Side::Negative).Finish(m_source.stride)};
    }

private:
    Half& GetHalf(Side side) { return m_halves[size_t(side)]; }

    float GetDistance(const glm::vec3& position) const { return glm::dot(position - m_plane.point, m_plane.normal); }

    void Classify()
    {
        const size_t count = m_source.GetVertexCount();
        m_sides.resize(count);
        m_newIndexOf.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            const Side side = GetDistance(m_source.GetPosition(i)) > 0 ? Side::Positive : Side::Negative;
            Half& half = GetHalf(side);
            m_sides[i] = side;
            m_newIndexOf[i] = uint32_t(half.sourceOf.size());
            half.sourceOf.push_back(uint32_t(i));
        }
    }

    // Word for word, since the packed words must not pass through a float register.
    void CopyVertices()
    {
        const size_t stride = m_source.stride;
        for (Half& half : m_halves)
        {
            half.vertices.resize(half.sourceOf.size() * stride);
            for (size_t i = 0; i < half.sourceOf.size(); ++i)
                std::memcpy(&half.vertices[i * stride], &m_source.vertices[half.sourceOf[i] * stride],
                            stride * sizeof(float));
        }
    }

    /// Room for each side's triangles and vertices, so that neither list is copied as it grows. With none, one, two
    /// or three of its corners on a side, a triangle gives that side 0, 3, 6 or 3 indices; a cut one adds at most two
    /// vertices to each side.
    void ReserveRoom()
    {
        constexpr size_t k_indicesByCorners[] = {0, 3, 6, 3};
        std::array<size_t, 2> indexCounts{};
        size_t cutCount = 0;
        for (int i = 0; i + 2 < m_source.GetIndexCount(); i += 3)
        {
            int positive = 0;
            for (int k = 0; k < 3; ++k)
                positive += m_sides[m_source.GetIndex(i + k)] == Side::Positive;
            indexCounts[size_t(Side::Positive)] += k_indicesByCorners[positive];
            indexCounts[size_t(Side::Negative)] += k_indicesByCorners[3 - positive];
            cutCount += positive == 1 || positive == 2;
        }
        for (size_t side = 0; side < 2; ++side)
        {
            m_halves[side].indices.reserve(indexCounts[side]);
            m_halves[side].vertices.reserve((m_halves[side].sourceOf.size() + 2 * cutCount) * m_source.stride);
        }
        m_firstCutEdgeOf.assign(m_source.GetVertexCount(), k_noEdge);
        m_cutEdges.reserve(2 * cutCount);
    }

    void SortTriangles()
    {
        for (int i = 0; i + 2 < m_source.GetIndexCount(); i += 3)
        {
            std::array<uint32_t, 3> triangle{m_source.GetIndex(i), m_source.GetIndex(i + 1), m_source.GetIndex(i + 2)};
            const std::array<Side, 3> sides{m_sides[triangle[0]], m_sides[triangle[1]], m_sides[triangle[2]]};
            if (sides[0] == sides[1] && sides[1] == sides[2])
            {
                Half& half = GetHalf(sides[0]);
                for (const uint32_t corner : triangle)
                    half.indices.push_back(m_newIndexOf[corner]);
                continue;
            }
            const Side pairSide = OrderTriangleByPlane(sides, triangle);
            SplitTriangleByPlane(GetHalf(pairSide), GetHalf(Opposite(pairSide)), triangle);
        }
    }

    void SplitTriangleByPlane(Half& pair, Half& lone, const std::array<uint32_t, 3>& triangle)
    {
        const auto [t0, t1, t2] = triangle;
        const auto [pair02, lone02] = CutEdge(pair, lone, t0, t2);
        const auto [pair12, lone12] = CutEdge(pair, lone, t1, t2);
        pair.indices.insert(pair.indices.end(), {m_newIndexOf[t0], m_newIndexOf[t1], pair02});
        pair.indices.insert(pair.indices.end(), {pair02, m_newIndexOf[t1], pair12});
        lone.indices.insert(lone.indices.end(), {lone02, lone12, m_newIndexOf[t2]});
    }

    /// The vertex on the edge from a corner of the pair to the lone one, on each side: made once, then shared.
    std::pair<uint32_t, uint32_t> CutEdge(Half& pair, Half& lone, uint32_t from, uint32_t to)
    {
        const uint32_t lower = std::min(from, to), upper = std::max(from, to);
        uint32_t edge = FindCutEdge(lower, upper);
        if (edge == k_noEdge)
        {
            edge = uint32_t(m_cutEdges.size());
            m_cutEdges.push_back({upper, m_firstCutEdgeOf[lower]});
            m_firstCutEdgeOf[lower] = edge;
            const std::array<float, k_maxStride> words = InterpolateVertex(from, to);
            for (Half* half : {&pair, &lone})
                half->vertices.insert(half->vertices.end(), words.begin(), words.begin() + m_source.stride);
        }
        return {pair.GetCutVertex(edge), lone.GetCutVertex(edge)};
    }

    uint32_t FindCutEdge(uint32_t lower, uint32_t upper) const
    {
        uint32_t edge = m_firstCutEdgeOf[lower];
        while (edge != k_noEdge && m_cutEdges[edge].upper != upper)
            edge = m_cutEdges[edge].next;
        return edge;
    }

    /// The point where the plane crosses the edge. The two corners lie on opposite sides, so the edge is not parallel.
    std::array<float, k_maxStride> InterpolateVertex(uint32_t from, uint32_t to) const
    {
        const int stride = m_source.stride;
        const glm::vec3 start = m_source.GetPosition(from), end = m_source.GetPosition(to);
        const float u = glm::dot(m_plane.point - start, m_plane.normal) / glm::dot(end - start, m_plane.normal);
        const glm::vec3 crossing = start + u * (end - start);

        const float* a = &m_source.vertices[size_t(from) * stride];
        const float* b = &m_source.vertices[size_t(to) * stride];
        std::array<float, k_maxStride> words{};
        std::memcpy(words.data(), &crossing, sizeof crossing);
        const int firstInterpolated = FirstInterpolatedWord(stride);
        std::memcpy(&words[k_normalWord], a + k_normalWord, (firstInterpolated - k_normalWord) * sizeof(float));
        for (int k = firstInterpolated; k < stride; ++k)
            words[k] = a[k] + u * (b[k] - a[k]);
        return words;
    }

    const MeshGeometry& m_source;
    const Plane m_plane;
    std::vector<Side> m_sides;
    /// Each source vertex's index on its own side.
    std::vector<uint32_t> m_newIndexOf;
    std::array<Half, 2> m_halves;

    /// A cut edge, listed with the others that share its lower source vertex.
    struct CutEdgeEntry
    {
        uint32_t upper;
        uint32_t next;
    };
    /// The cut edges in the order in which they were cut, and the latest one of each source vertex as the lower one.
    std::vector<CutEdgeEntry> m_cutEdges;
    std::vector<uint32_t> m_firstCutEdgeOf;
};

void AppendPlainVertices(std::vector<float>& words, const MeshGeometry& mesh)
{
    const size_t count = mesh.GetVertexCount();
    const size_t first = words.size();
    words.resize(first + count * k_plainStride);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(&words[first + i * k_plainStride], &mesh.vertices[i * mesh.stride], k_plainStride * sizeof(float));
}

template <class Index>
std::vector<Index> JoinIndices(const MeshGeometry& first, const MeshGeometry& second)
{
    std::vector<Index> indices;
    indices.reserve(first.GetIndexCount() + second.GetIndexCount());
    for (int i = 0; i < first.GetIndexCount(); ++i)
        indices.push_back(Index(first.GetIndex(i)));
    const uint32_t offset = first.GetVertexCount();
    for (int i = 0; i < second.GetIndexCount(); ++i)
        indices.push_back(Index(second.GetIndex(i) + offset));
    return indices;
}

void GrowBox(MeshBox& box, const MeshBox& part)
{
    if (part == MeshBox())
        return;
    box.Grow(part.min);
    box.Grow(part.max);
}
} // namespace

Side OrderTriangleByPlane(const std::array<Side, 3>& sides, std::array<uint32_t, 3>& triangle)
{
    // The lone corner is the one whose side neither neighbour shares; turn it to the end.
    const int lone = sides[0] == sides[1] ? 2 : sides[0] == sides[2] ? 1 : 0;
    std::ranges::rotate(triangle, triangle.begin() + (lone + 1) % 3);
    return Opposite(sides[lone]);
}

Halves SplitMeshByPlane(const MeshGeometry& source, const Plane& plane)
{
    return Splitter(source, plane).Run();
}

MeshGeometry MergeMeshes(const MeshGeometry& first, const MeshGeometry& second)
{
    MeshGeometry result;
    result.vertices.reserve(size_t(first.GetVertexCount() + second.GetVertexCount()) * k_plainStride);
    AppendPlainVertices(result.vertices, first);
    AppendPlainVertices(result.vertices, second);

    const bool bothShort = first.indices32.empty() && second.indices32.empty();
    if (bothShort && size_t(result.GetVertexCount()) <= k_maxShortVertices)
        result.indices16 = JoinIndices<uint16_t>(first, second);
    else
        result.indices32 = JoinIndices<uint32_t>(first, second);

    GrowBox(result.box, first.box);
    GrowBox(result.box, second.box);
    return result;
}

std::string ChooseResultName(const std::string& source, const std::string& suffix,
                             const std::function<bool(const std::string&)>& isTaken)
{
    const size_t nameStart = source.find_last_of("/\\") + 1;
    const size_t dot = source.rfind('.');
    const size_t split = dot == std::string::npos || dot <= nameStart ? source.size() : dot;
    const std::string stem = source.substr(0, split) + suffix, extension = source.substr(split);

    std::string name = stem + extension;
    for (int number = 2; isTaken(name); ++number)
        name = stem + "_" + std::to_string(number) + extension;
    return name;
}
} // namespace MeshSplit
