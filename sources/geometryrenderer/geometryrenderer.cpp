/*
 * Collects vertices, boxes and index lists in client memory and hands them to a painter. Added
 * vertices wait behind `m_firstUncommittedVertex` until a commit turns them into the indices of
 * one or two kinds of primitive and moves that mark to the end. The line helpers take the same
 * path, so vertices still pending when a helper is called would join its first line. Marking,
 * counting, reserving and resetting walk the lists in one fixed order, so an array of sizes
 * describes them all.
 */
#include "geometryrenderer/geometryrenderer.h"

#include "geometryrenderer/geometrypainter.h"
#include "zrframework/zrcamera/camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

namespace
{
/// A line with more dashes than this looks solid, and is drawn so.
constexpr float k_mostDashes = 10000.0f;

// Ties references, const or not as the argument is, so that one fold can visit lists of different
// element types.
template <class ListsOf>
auto AllLists(ListsOf& lists)
{
    return std::tie(lists.vertices, lists.boxes, lists.points, lists.lines, lists.cylinders, lists.spheres,
                    lists.swcCylinders, lists.boxIndices, lists.billboards, lists.planes, lists.alphaPlanes);
}

// Catches a list added on one side only. It does not check the order, on which `ListIndex` and the
// stored sizes depend.
static_assert(std::tuple_size_v<decltype(AllLists(std::declval<GeometryRenderer::Lists&>()))> ==
              std::tuple_size_v<GeometryRenderer::ListSizes>);

/// Grows as the vector would, and writes the new memory at once, so that the thread that fills it later does not fault
/// it in page by page.
template <class T>
void MakeRoom(std::vector<T>& list, size_t more)
{
    const size_t size = list.size();
    if (size + more <= list.capacity())
        return;

    // Doubling keeps many small requests cheap: with size 100, capacity 128 and 50 more, it
    // reserves 256, not 150.
    list.reserve(std::max(size + more, 2 * list.capacity()));
    // Constructing elements up to the capacity is what writes the memory; shrinking back leaves
    // the capacity as it is.
    list.resize(list.capacity());
    list.resize(size);
}

/// Places in `AllLists` whose sizes are not those of the lists.
enum ListIndex : size_t
{
    Vertices = 0,
    Boxes = 1,
    BoxIndices = 7
};

// Only shortens: a list of 3 with a size of 5 stays at 3. The capacity remains for the next frame.
template <class T>
void Truncate(std::vector<T>& list, size_t size)
{
    list.resize(std::min(list.size(), size));
}
} // namespace

// The slots are allocated once and bound what `SetCutPlanes` accepts: a request for 12 gives 10,
// and one for -1 gives none.
GeometryRenderer::GeometryRenderer(int cutPlaneSlots) : m_cutPlanes(std::clamp(cutPlaneSlots, 0, k_maxCutPlanes)) {}

// Defined here because the header only declares `Painter`, and destroying the `unique_ptr` needs
// the whole type.
GeometryRenderer::~GeometryRenderer() = default;

void GeometryRenderer::CreatePrograms() { m_painter = std::make_unique<Painter>(); }

void GeometryRenderer::AddVertex(const glm::vec3& position, float size, const glm::ivec4& color)
{
    // The conversion to bytes keeps the low eight bits, so 256 would become 0; callers must stay
    // within 0 to 255.
    m_lists.vertices.push_back({position, size, glm::u8vec4(color)});
}

void GeometryRenderer::AddVertexIntColor(const glm::vec3& position, float size, const glm::ivec3& color)
{
    AddVertex(position, size, glm::ivec4(color, 255));
}

void GeometryRenderer::AddBox(const glm::mat4& matrix, const glm::ivec3& color)
{
    AddBox(matrix, glm::ivec4(color, 255));
}

void GeometryRenderer::AddBox(const glm::mat4& matrix, const glm::ivec4& color)
{
    m_lists.boxes.push_back({matrix, glm::u8vec4(color)});
}

void GeometryRenderer::SetTexture(std::shared_ptr<ZR::Texture> texture, const glm::ivec2& size,
                                  const glm::ivec2& anchor)
{
    m_texture = std::move(texture);
    // The size lies in x and y, the anchor in z and w. Both this and the texture stay in force for
    // later textured commits until the next call.
    m_rectangle = glm::ivec4(size, anchor);
}

std::span<const GeometryRenderer::Vertex> GeometryRenderer::GetUncommittedVertices() const
{
    // Points into the vertex list, so the next `AddVertex` may invalidate it. With nothing pending
    // it is empty.
    return std::span(m_lists.vertices).subspan(m_firstUncommittedVertex);
}

// Either list may be null. With vertices 5, 6 and 7 pending, `singles` gets 5, 6, 7 and `pairs`
// gets 5, 6, 6, 7. A lone vertex makes no pair but is still used up.
void GeometryRenderer::Commit(std::vector<uint32_t>* singles, std::vector<uint32_t>* pairs)
{
    for (auto vertex = static_cast<uint32_t>(m_firstUncommittedVertex); vertex < m_lists.vertices.size(); ++vertex)
    {
        if (singles)
            singles->push_back(vertex);
        // Skipping the first vertex keeps this chain from being joined to the one before.
        if (pairs && vertex > m_firstUncommittedVertex)
            pairs->insert(pairs->end(), {vertex - 1, vertex});
    }
    m_firstUncommittedVertex = m_lists.vertices.size();
}

void GeometryRenderer::CommitTextured(std::vector<TexturedPrimitive>& list, size_t groupSize, bool flag)
{
    // Rounds down to whole groups: 7 vertices in groups of 3 give 6 entries, one for each vertex
    // rather than each group.
    const size_t inWholeGroups = GetUncommittedVertices().size() / groupSize * groupSize;
    for (size_t offset = 0; offset < inWholeGroups; ++offset)
        list.push_back({flag, m_rectangle, m_texture, static_cast<uint32_t>(m_firstUncommittedVertex + offset)});
    // Moves past an incomplete group too, so that its vertices cannot slip into the next
    // primitive.
    m_firstUncommittedVertex = m_lists.vertices.size();
}

void GeometryRenderer::CommitPoints() { Commit(&m_lists.points, nullptr); }

void GeometryRenderer::CommitSpheres() { Commit(&m_lists.spheres, nullptr); }

void GeometryRenderer::CommitLines() { Commit(nullptr, &m_lists.lines); }

void GeometryRenderer::CommitCylinders() { Commit(nullptr, &m_lists.cylinders); }

void GeometryRenderer::CommitSWCCylinders() { Commit(nullptr, &m_lists.swcCylinders); }

void GeometryRenderer::CommitPointLine() { Commit(&m_lists.points, &m_lists.lines); }

void GeometryRenderer::CommitTube() { Commit(&m_lists.spheres, &m_lists.swcCylinders); }

void GeometryRenderer::CommitBillboards() { CommitTextured(m_lists.billboards, 1, false); }

void GeometryRenderer::CommitTriangles() { CommitTextured(m_lists.planes, 3, false); }

void GeometryRenderer::CommitLitTriangles() { CommitTextured(m_lists.planes, 3, true); }

void GeometryRenderer::CommitAlphaTriangles(bool ignoreDepth) { CommitTextured(m_lists.alphaPlanes, 3, ignoreDepth); }

// A box's index is its own position, so only the missing ones are added: 5 boxes with 3 indices
// get 3 and 4. Pending vertices are not touched.
void GeometryRenderer::CommitBoxes()
{
    while (m_lists.boxIndices.size() < m_lists.boxes.size())
        m_lists.boxIndices.push_back(static_cast<uint32_t>(m_lists.boxIndices.size()));
}

void GeometryRenderer::DrawPolyline(ILineRecorder* recorder, std::initializer_list<glm::vec3> points, float width,
                                    const glm::ivec4& color)
{
    for (const glm::vec3& point : points)
        AddVertex(point, width, color);
    // Comes after the vertices are added and before the commit, while `GetUncommittedVertices`
    // still returns exactly this line.
    if (recorder)
        recorder->RecordLines();
    CommitLines();
}

void GeometryRenderer::DrawLine(ILineRecorder* recorder, const glm::vec3& from, const glm::vec3& to, float dash,
                                float width, const glm::ivec4& color)
{
    const float dashLengths = glm::distance(from, to) / dash;
    // Negated so that NaN, from a zero dash on a line without length, also ends up solid, as do a
    // negative dash and an infinite quotient. A dash and its gap take two lengths, hence the
    // factor 2.
    if (!(dashLengths > 0.0f && dashLengths < 2 * k_mostDashes))
        return DrawPolyline(recorder, {from, to}, width, color);

    // The cap ends the last dash at `to`: a length of 1 with dashes of 0.4 gives 2.5 dash lengths,
    // drawn as 0 to 0.4 and 0.8 to 1.
    const auto at = [&](int step) { return glm::mix(from, to, std::min(step / dashLengths, 1.0f)); };
    for (int step = 0; step < dashLengths; step += 2)
        DrawPolyline(recorder, {at(step), at(step + 1)}, width, color);
}

void GeometryRenderer::DrawBox(ILineRecorder* recorder, const glm::vec3& p, const glm::vec3& q,
                               const glm::mat4& transform, float dash, float width, const glm::ivec4& color)
{
    // Corners 0 to 3 go round the face at `p.z` and 4 to 7 round that at `q.z` in the same order,
    // so an edge joins each corner to the one four places on.
    std::array<glm::vec3, 8> c = {
        {p, {q.x, p.y, p.z}, {q.x, q.y, p.z}, {p.x, q.y, p.z}, {p.x, p.y, q.z}, {q.x, p.y, q.z}, q, {p.x, q.y, q.z}}};
    for (glm::vec3& corner : c)
        corner = transform * glm::vec4(corner, 1.0f);

    if (dash > 0.0f)
    {
        constexpr int k_edges[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& [from, to] : k_edges)
            DrawLine(recorder, c[from], c[to], dash, width, color);
        return;
    }

    // This one chain covers nine edges; the three left, 1-5, 2-6 and 3-7, follow singly.
    DrawPolyline(recorder, {c[0], c[1], c[2], c[3], c[0], c[4], c[5], c[6], c[7], c[4]}, width, color);
    for (const int corner : {1, 2, 3})
        DrawPolyline(recorder, {c[corner], c[corner + 4]}, width, color);
}

void GeometryRenderer::DrawCross(ILineRecorder* recorder, const glm::vec3& centre, float halfLength, float width,
                                 const glm::ivec4& color)
{
    // A diagonal matrix, whose columns are the three axes scaled to `halfLength`; each line is
    // twice that long.
    const glm::mat3 arms(halfLength);
    for (int axis = 0; axis < 3; ++axis)
        DrawPolyline(recorder, {centre + arms[axis], centre - arms[axis]}, width, color);
}

void GeometryRenderer::SetCutPlanes(const std::vector<glm::vec4>& planes, int count)
{
    // The smallest limit wins: a count of 5 with 3 planes and 2 slots keeps 2. A negative count
    // keeps none.
    m_planeCount = std::min({static_cast<size_t>(std::max(count, 0)), planes.size(), m_cutPlanes.size()});
    std::copy_n(planes.begin(), m_planeCount, m_cutPlanes.begin());
}

void GeometryRenderer::ClearCutPlanes() { m_planeCount = 0; }

void GeometryRenderer::SetSWCAlpha(float alpha) { m_swcAlpha = alpha; }

void GeometryRenderer::MarkPersistent()
{
    size_t list = 0;
    std::apply([&](const auto&... each) { ((m_persistent[list++] = each.size()), ...); }, AllLists(m_lists));
    // Vertices and boxes not yet committed belong to what comes next.
    m_persistent[Vertices] = m_firstUncommittedVertex;
    // With 6 boxes of which 4 have indices, 4 are kept.
    m_persistent[Boxes] = m_persistent[BoxIndices];
}

GeometryRenderer::ListSizes GeometryRenderer::GetAdditions() const
{
    // Starts from the marks and replaces each with the difference: 120 entries with 100 marked
    // give 20. Pending vertices and boxes count as well.
    ListSizes additions = m_persistent;
    size_t list = 0;
    std::apply([&](const auto&... each) { ((additions[list] = each.size() - additions[list], ++list), ...); },
               AllLists(m_lists));
    return additions;
}

void GeometryRenderer::Reserve(const ListSizes& additions)
{
    size_t list = 0;
    std::apply([&](auto&... each) { (MakeRoom(each, additions[list++]), ...); }, AllLists(m_lists));
}

void GeometryRenderer::Draw(const ZR::Camera& camera, const glm::mat4& model)
{
    // Before `CreatePrograms` this draws nothing. The scene refers to the lists and planes without
    // copying them, so they must not change during the call.
    if (m_painter)
        m_painter->Draw({m_lists, camera.GetProjectionMatrix(), camera.GetViewMatrix(), model,
                         std::span(m_cutPlanes).first(m_planeCount), m_swcAlpha});
}

void GeometryRenderer::DrawIdentity(const ZR::Camera& camera) { Draw(camera, glm::mat4(1.0f)); }

void GeometryRenderer::Reset(bool keepPersistent)
{
    // Cleared before the lists are cut, so that the cut below goes down to zero.
    if (!keepPersistent)
        m_persistent = {};

    size_t list = 0;
    std::apply([&](auto&... each) { (Truncate(each, m_persistent[list++]), ...); }, AllLists(m_lists));
    // Pending vertices lie beyond the mark and are gone by now, so the start of the next commit
    // must follow the shortened list.
    m_firstUncommittedVertex = m_lists.vertices.size();
}
