#include "foundation/meshset/geometry/meshsplit.h"

#include "platform/largememory.h"

#include <algorithm>
#include <cstring>
#include <span>

using namespace VertexLayout;

namespace MeshSplit
{
namespace
{
constexpr uint32_t k_noEdge = UINT32_MAX;

/// The normal and colour words are packed bytes, and what follows them is texture coordinates.
int FirstInterpolatedWord(int stride) { return k_colorWord + (HasColors(stride) ? 1 : 0); }

Side Opposite(Side side) { return side == Side::Positive ? Side::Negative : Side::Positive; }

/// Room for `count` elements that are about to be written: in huge pages, where the system has them, since faulting in
/// a large mesh's fresh lists page by page would take about as long as filling them.
template <class T>
void ReserveFresh(std::vector<T>& list, size_t count)
{
    list.reserve(count);
    Platform::AdviseHugePages(std::as_writable_bytes(std::span(list.data(), list.capacity())));
}

template <class Index>
void PushTriangle(std::vector<Index>& indices, uint32_t a, uint32_t b, uint32_t c)
{
    indices.push_back(Index(a));
    indices.push_back(Index(b));
    indices.push_back(Index(c));
}

/// Calls `visit` with the corners of each of the mesh's triangles in order.
template <class Visit>
void ForEachTriangle(const MeshGeometry& mesh, Visit&& visit)
{
    const auto visitAll = [&visit](const auto& indices) {
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            visit(std::array<uint32_t, 3>{indices[i], indices[i + 1], indices[i + 2]});
    };
    if (mesh.indices32.empty())
        visitAll(mesh.indices16);
    else
        visitAll(mesh.indices32);
}

/// One side's mesh, written in place into room reserved ahead, so that each word is written once.
struct Half
{
    MeshGeometry mesh;
    /// How many source vertices lie on this side; the vertices made on cut edges follow them.
    uint32_t copiedCount = 0;
    bool shortIndices = true;

    /// The vertex made on a cut edge: the edges' vertices follow the copied ones, in the order in which they were cut.
    uint32_t GetCutVertex(uint32_t edge) const { return copiedCount + edge; }

    /// Room for the side's indices. The cut edges are not known yet, so a side that may end up with more vertices
    /// than 16-bit indices reach is written with 32-bit ones, and narrowed once its vertices are known.
    void ReserveIndices(size_t count, size_t cutEdgeBound)
    {
        shortIndices = copiedCount + cutEdgeBound <= k_maxShortVertices;
        if (shortIndices)
            ReserveFresh(mesh.indices16, count);
        else
            ReserveFresh(mesh.indices32, count);
    }

    void ReserveVertices(int stride, uint32_t cutEdgeCount)
    {
        mesh.stride = stride;
        ReserveFresh(mesh.vertices, (size_t(copiedCount) + cutEdgeCount) * stride);
    }

    void NarrowIndices()
    {
        if (shortIndices || size_t(mesh.GetVertexCount()) > k_maxShortVertices)
            return;
        mesh.indices16.assign(mesh.indices32.begin(), mesh.indices32.end());
        mesh.indices32 = {};
    }

    void AddVertices(const float* words, size_t count)
    {
        mesh.vertices.insert(mesh.vertices.end(), words, words + count * mesh.stride);
    }

    void AddTriangle(uint32_t a, uint32_t b, uint32_t c)
    {
        if (shortIndices)
            PushTriangle(mesh.indices16, a, b, c);
        else
            PushTriangle(mesh.indices32, a, b, c);
    }
};

/// Three passes: the vertices are classified, the triangles written as their cut edges are found, then the vertices.
class Splitter
{
public:
    Splitter(const MeshGeometry& source, const Plane& plane) : m_source(source), m_plane(plane) {}

    Halves Run()
    {
        ClassifyVertices();
        // A side gets more indices than the source has only where more triangles are cut with their pair on that
        // side than lie wholly on the other; then its list grows. A triangle cuts at most two edges.
        const size_t indexCount = m_source.GetIndexCount();
        for (Half& half : m_halves)
            half.ReserveIndices(indexCount, 2 * (indexCount / 3));
        WriteTriangles();
        for (Half& half : m_halves)
            half.ReserveVertices(m_source.stride, uint32_t(m_cutEdges.size()));
        WriteVertices();
        for (Half& half : m_halves)
            half.NarrowIndices();
        return {std::move(GetHalf(Side::Positive).mesh), std::move(GetHalf(Side::Negative).mesh)};
    }

private:
    /// A cut edge, from its corner on the side of the pair of the first triangle that cut it to the lone one, listed
    /// with the others that share its lower source vertex.
    struct CutEdgeEntry
    {
        uint32_t from;
        uint32_t to;
        uint32_t next;

        uint32_t GetUpper() const { return std::max(from, to); }
    };

    /// Where a source vertex goes: its side and its index there, in one word, since a mesh's vertex count fits in 31
    /// bits; and the latest cut edge of which it is the lower vertex.
    struct VertexPlace
    {
        static constexpr uint32_t k_sideShift = 31;
        uint32_t sideAndIndex;
        uint32_t firstCutEdge = k_noEdge;

        VertexPlace(Side side, uint32_t index) : sideAndIndex(uint32_t(side) << k_sideShift | index) {}
        Side GetSide() const { return Side(sideAndIndex >> k_sideShift); }
        uint32_t GetIndex() const { return sideAndIndex & ~(1u << k_sideShift); }
    };

    Half& GetHalf(Side side) { return m_halves[size_t(side)]; }

    float GetDistance(const glm::vec3& position) const { return glm::dot(position - m_plane.point, m_plane.normal); }

    std::array<Side, 3> GetSides(const std::array<uint32_t, 3>& triangle) const
    {
        return {m_places[triangle[0]].GetSide(), m_places[triangle[1]].GetSide(), m_places[triangle[2]].GetSide()};
    }

    uint32_t GetIndex(uint32_t vertex) const { return m_places[vertex].GetIndex(); }

    static bool IsCut(const std::array<Side, 3>& sides) { return sides[0] != sides[1] || sides[1] != sides[2]; }

    void ClassifyVertices()
    {
        const size_t count = m_source.GetVertexCount();
        ReserveFresh(m_places, count);
        for (size_t i = 0; i < count; ++i)
        {
            const glm::vec3 position = m_source.GetPosition(i);
            const Side side = GetDistance(position) > 0 ? Side::Positive : Side::Negative;
            Half& half = GetHalf(side);
            m_places.emplace_back(side, half.copiedCount++);
            half.mesh.box.Grow(position);
        }
    }

    void WriteTriangles()
    {
        ForEachTriangle(m_source, [this](std::array<uint32_t, 3> triangle) {
            const std::array<Side, 3> sides = GetSides(triangle);
            if (!IsCut(sides))
                return GetHalf(sides[0]).AddTriangle(GetIndex(triangle[0]), GetIndex(triangle[1]),
                                                     GetIndex(triangle[2]));
            const Side pairSide = OrderTriangleByPlane(sides, triangle);
            WriteCutTriangle(GetHalf(pairSide), GetHalf(Opposite(pairSide)), triangle);
        });
    }

    /// One triangle on the side of the lone corner and two on the side of the pair, sharing the cut edges' vertices.
    void WriteCutTriangle(Half& pair, Half& lone, const std::array<uint32_t, 3>& triangle)
    {
        const auto [t0, t1, t2] = triangle;
        const uint32_t edge02 = GetCutEdge(t0, t2), edge12 = GetCutEdge(t1, t2);
        const uint32_t pair02 = pair.GetCutVertex(edge02), pair12 = pair.GetCutVertex(edge12);
        pair.AddTriangle(GetIndex(t0), GetIndex(t1), pair02);
        pair.AddTriangle(pair02, GetIndex(t1), pair12);
        lone.AddTriangle(lone.GetCutVertex(edge02), lone.GetCutVertex(edge12), GetIndex(t2));
    }

    /// The edge from `from` to `to`, listed when first cut.
    uint32_t GetCutEdge(uint32_t from, uint32_t to)
    {
        const uint32_t upper = std::max(from, to);
        uint32_t& first = m_places[std::min(from, to)].firstCutEdge;
        for (uint32_t edge = first; edge != k_noEdge; edge = m_cutEdges[edge].next)
            if (m_cutEdges[edge].GetUpper() == upper)
                return edge;
        m_cutEdges.push_back({from, to, first});
        first = uint32_t(m_cutEdges.size() - 1);
        return first;
    }

    /// Each side's source vertices in order, copied in runs of neighbours on one side, and then the vertices of the
    /// cut edges. Word for word, since the packed words must not pass through a float register.
    void WriteVertices()
    {
        const size_t count = m_places.size(), stride = m_source.stride;
        for (size_t first = 0, end = 0; first < count; first = end)
        {
            const Side side = m_places[first].GetSide();
            for (end = first + 1; end < count && m_places[end].GetSide() == side;)
                ++end;
            GetHalf(side).AddVertices(&m_source.vertices[first * stride], end - first);
        }
        for (const CutEdgeEntry& edge : m_cutEdges)
        {
            const std::array<float, k_maxStride> words = InterpolateVertex(edge.from, edge.to);
            for (Half& half : m_halves)
            {
                half.AddVertices(words.data(), 1);
                half.mesh.box.Grow({words[0], words[1], words[2]});
            }
        }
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
    std::vector<VertexPlace> m_places;
    std::array<Half, 2> m_halves;
    /// The cut edges in the order in which they were cut.
    std::vector<CutEdgeEntry> m_cutEdges;
};

/// Each vertex's first four words, copied into room reserved ahead.
void AppendPlainVertices(std::vector<float>& words, const MeshGeometry& mesh)
{
    const size_t count = mesh.GetVertexCount();
    if (mesh.stride == k_plainStride)
        words.insert(words.end(), mesh.vertices.begin(), mesh.vertices.begin() + count * k_plainStride);
    else
        for (const float* vertex = mesh.vertices.data(); vertex < mesh.vertices.data() + count * mesh.stride;
             vertex += mesh.stride)
            words.insert(words.end(), vertex, vertex + k_plainStride);
}

template <class Index>
void AppendIndices(std::vector<Index>& indices, const MeshGeometry& mesh, uint32_t offset)
{
    const auto append = [&](const auto& source) {
        for (const auto index : source)
            indices.push_back(Index(index + offset));
    };
    if (mesh.indices32.empty())
        append(mesh.indices16);
    else
        append(mesh.indices32);
}

template <class Index>
std::vector<Index> JoinIndices(const MeshGeometry& first, const MeshGeometry& second)
{
    std::vector<Index> indices;
    ReserveFresh(indices, size_t(first.GetIndexCount()) + second.GetIndexCount());
    AppendIndices(indices, first, 0);
    AppendIndices(indices, second, first.GetVertexCount());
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

Halves SplitMeshByPlane(const MeshGeometry& source, const Plane& plane) { return Splitter(source, plane).Run(); }

MeshGeometry MergeMeshes(const MeshGeometry& first, const MeshGeometry& second)
{
    MeshGeometry result;
    ReserveFresh(result.vertices, (size_t(first.GetVertexCount()) + second.GetVertexCount()) * k_plainStride);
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
