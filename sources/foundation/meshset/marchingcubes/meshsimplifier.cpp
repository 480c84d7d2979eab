/*
 * Shrinks a triangle mesh by quadric error edge collapse. A vertex carries the sum of the plane
 * quadrics of its triangles, and an edge costs the error of the best point for both ends. Simplify
 * runs passes with a rising threshold: WouldFlip vets a collapse, then Relink moves the triangles
 * of both ends to the kept vertex and appends their references to the end of `refs`. Deleted
 * triangles stay in place until RefreshTopology, run on the first and then every fifth pass,
 * erases them and rebuilds the references. Compact finally renumbers what is left.
 */
#include "foundation/meshset/marchingcubes/meshsimplifier.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int k_maxIterations = 100;
constexpr int k_refreshInterval = 5;
constexpr double k_thresholdScale = 0.000000001;
/// Triangles whose sides from the collapsed point are nearly parallel would degenerate.
constexpr float k_maxSideCosine = 0.999f;
/// A triangle may turn only this little against its former normal.
constexpr float k_minNormalAgreement = 0.2f;

// The nine arguments are positions in the ten stored entries, read row by row. The matrix is
// symmetric, so an entry off the diagonal is named twice: 0, 1, 2, 1, 4, 5, 2, 5, 7 is its upper
// left 3 x 3 part.
double Determinant(const Quadric& m, int a11, int a12, int a13, int a21, int a22, int a23, int a31, int a32, int a33)
{
    const auto& q = m.q;
    return q[a11] * q[a22] * q[a33] + q[a13] * q[a21] * q[a32] + q[a12] * q[a23] * q[a31] - q[a13] * q[a22] * q[a31] -
           q[a11] * q[a23] * q[a32] - q[a12] * q[a21] * q[a33];
}
} // namespace

// With a unit normal, Error gives the squared distance to the plane. For z = 2, that is (0, 0, 1,
// -2), the entries cc, cd and dd are 1, -2 and 4, and a point at z = 5 gets 25 - 20 + 4 = 9.
Quadric Quadric::OfPlane(double a, double b, double c, double d)
{
    return {{a * a, a * b, a * c, a * d, b * b, b * c, b * d, c * c, c * d, d * d}};
}

Quadric& Quadric::operator+=(const Quadric& other)
{
    for (size_t i = 0; i < q.size(); ++i)
        q[i] += other.q[i];
    return *this;
}

// Expands p^T Q p with w = 1; entries off the diagonal count twice because only one half of the
// matrix is stored. On a sum of quadrics it yields the sum of the squared distances.
double Quadric::Error(const glm::dvec3& p) const
{
    const auto [x, y, z] = std::array{p.x, p.y, p.z};
    return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
           2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
}

// Sets the gradient of the summed quadric to zero and solves for the point by Cramer's rule. That
// fails where the determinant is 0, as in a flat patch whose planes all coincide. An edge between
// two border vertices skips it too, so that the point stays on the edge; both cases choose among
// the ends and the midpoint.
double MeshSimplifier::EdgeCollapseCost(int i0, int i1, glm::vec3& point) const
{
    const Quadric q = vertices[i0].q + vertices[i1].q;
    const bool isBorder = vertices[i0].border && vertices[i1].border;
    const double det = Determinant(q, 0, 1, 2, 1, 4, 5, 2, 5, 7);
    if (det != 0 && !isBorder)
    {
        point.x = float(-1 / det * Determinant(q, 1, 2, 3, 4, 5, 6, 5, 7, 8));
        point.y = float(1 / det * Determinant(q, 0, 2, 3, 1, 5, 6, 2, 7, 8));
        point.z = float(-1 / det * Determinant(q, 0, 1, 3, 1, 4, 6, 2, 5, 8));
        return q.Error(point);
    }

    // Ties go to the midpoint, then to the second end.
    const glm::vec3 p0 = vertices[i0].p, p1 = vertices[i1].p, middle = (p0 + p1) / 2.0f;
    const double error0 = q.Error(p0), error1 = q.Error(p1), errorMiddle = q.Error(middle);
    const double least = std::min({error0, error1, errorMiddle});
    // Comparing doubles for equality works here because `least` is a copy of one of the three.
    point = least == errorMiddle ? middle : least == error1 ? p1 : p0;
    return least;
}

// Slot j holds the edge from corner j to the next one, the order in which Simplify walks them. The
// point is thrown away and computed again when the edge collapses.
void MeshSimplifier::UpdateCosts(SimplifierTriangle& triangle) const
{
    glm::vec3 unused;
    for (int j = 0; j < 3; ++j)
        triangle.err[j] = EdgeCollapseCost(triangle.v[j], triangle.v[(j + 1) % 3], unused);
    triangle.err[3] = std::min({triangle.err[0], triangle.err[1], triangle.err[2]});
}

void MeshSimplifier::RefreshTopology(int iteration)
{
    if (iteration > 0)
        std::erase_if(triangles, [](const SimplifierTriangle& triangle) { return triangle.deleted; });

    // Quadrics and normals are made once. Later collapses add quadrics together, so the error
    // keeps referring to the planes of the input mesh.
    if (iteration == 0)
    {
        for (SimplifierVertex& vertex : vertices)
            vertex.q = {};
        for (SimplifierTriangle& triangle : triangles)
        {
            const glm::vec3 p0 = vertices[triangle.v[0]].p, p1 = vertices[triangle.v[1]].p,
                            p2 = vertices[triangle.v[2]].p;
            triangle.n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
            const glm::dvec3 n = triangle.n;
            const Quadric plane = Quadric::OfPlane(n.x, n.y, n.z, -glm::dot(n, glm::dvec3(p0)));
            for (const int32_t vertex : triangle.v)
                vertices[vertex].q += plane;
        }
        // A cost needs the complete quadrics of both ends, hence a second loop.
        for (SimplifierTriangle& triangle : triangles)
            UpdateCosts(triangle);
    }

    for (SimplifierVertex& vertex : vertices)
        vertex.tstart = vertex.tcount = 0;
    for (const SimplifierTriangle& triangle : triangles)
        for (const int32_t vertex : triangle.v)
            ++vertices[vertex].tcount;
    // Turns the counts into offsets: 2, 3 and 1 triangles give starts 0, 2 and 5. The count goes
    // back to 0 and then serves as the write position while `refs` is filled.
    int32_t start = 0;
    for (SimplifierVertex& vertex : vertices)
    {
        vertex.tstart = start;
        start += vertex.tcount;
        vertex.tcount = 0;
    }
    refs.resize(triangles.size() * 3);
    for (size_t t = 0; t < triangles.size(); ++t)
    {
        for (int corner = 0; corner < 3; ++corner)
        {
            SimplifierVertex& vertex = vertices[triangles[t].v[corner]];
            refs[vertex.tstart + vertex.tcount++] = {int32_t(t), corner};
        }
    }

    if (iteration == 0)
        FindBorders();
}

void MeshSimplifier::FindBorders()
{
    // An edge on a border belongs to one triangle, so its far end appears once among the vertex's triangles.
    std::vector<int32_t> counts, ids;
    // Cleared in a loop of its own, because the loop below sets flags on neighbours as well as on
    // the vertex at hand.
    for (SimplifierVertex& vertex : vertices)
        vertex.border = 0;
    for (SimplifierVertex& vertex : vertices)
    {
        counts.clear();
        ids.clear();
        for (int32_t r = 0; r < vertex.tcount; ++r)
        {
            for (const int32_t id : triangles[refs[vertex.tstart + r].triangle].v)
            {
                const auto found = std::find(ids.begin(), ids.end(), id);
                if (found == ids.end())
                {
                    ids.push_back(id);
                    counts.push_back(1);
                }
                else
                {
                    ++counts[found - ids.begin()];
                }
            }
        }
        for (size_t j = 0; j < ids.size(); ++j)
            if (counts[j] == 1)
                vertices[ids[j]].border = 1;
    }
}

// Checks the triangles around `vertex` as if it had moved to `point`. Those that also hold `other`
// collapse to nothing and are flagged instead. `willVanish` needs one entry per reference of the
// vertex, in the order Relink reads them; after a true result it is incomplete.
bool MeshSimplifier::WouldFlip(const glm::vec3& point, int vertex, int other, std::vector<int>& willVanish) const
{
    const SimplifierVertex& v = vertices[vertex];
    for (int32_t r = 0; r < v.tcount; ++r)
    {
        const TriangleRef ref = refs[v.tstart + r];
        const SimplifierTriangle& triangle = triangles[ref.triangle];
        if (triangle.deleted)
            continue;

        const int s = triangle.v[(ref.corner + 1) % 3];
        const int t = triangle.v[(ref.corner + 2) % 3];
        if (s == other || t == other)
        {
            willVanish[r] = 1;
            continue;
        }
        const glm::vec3 d1 = glm::normalize(vertices[s].p - point);
        const glm::vec3 d2 = glm::normalize(vertices[t].p - point);
        if (std::fabs(glm::dot(d1, d2)) > k_maxSideCosine)
            return true;
        willVanish[r] = 0;
        const float agreement = glm::dot(glm::normalize(glm::cross(d1, d2)), triangle.n);
        // The normal dates from the first pass, so small turns add up over several collapses. The
        // negated test also rejects a NaN from a degenerate triangle.
        if (!(agreement >= k_minNormalAgreement))
            return true;
    }
    return false;
}

// Call it after the kept vertex has its new position and quadric, since the costs are recomputed
// from them. A triangle shared by both ends is deleted in the first call and skipped in the
// second, so it counts once.
void MeshSimplifier::Relink(int vertex, int into, const std::vector<int>& willVanish, int& deletedCount)
{
    const SimplifierVertex& v = vertices[vertex];
    for (int32_t r = 0; r < v.tcount; ++r)
    {
        // A copy, because the push_back below may reallocate `refs`.
        const TriangleRef ref = refs[v.tstart + r];
        SimplifierTriangle& triangle = triangles[ref.triangle];
        if (triangle.deleted)
            continue;
        if (willVanish[r])
        {
            triangle.deleted = 1;
            ++deletedCount;
            continue;
        }
        triangle.v[ref.corner] = into;
        triangle.dirty = 1;
        UpdateCosts(triangle);
        refs.push_back(ref);
    }
}

void MeshSimplifier::Simplify(int32_t targetCount, double aggressiveness, bool verbose)
{
    for (SimplifierTriangle& triangle : triangles)
        triangle.deleted = 0;
    int deletedCount = 0;
    const int triangleCount = int(triangles.size());
    std::vector<int> vanish0, vanish1;

    for (int iteration = 0; iteration < k_maxIterations && triangleCount - deletedCount > targetCount; ++iteration)
    {
        if (iteration % k_refreshInterval == 0)
            RefreshTopology(iteration);
        for (SimplifierTriangle& triangle : triangles)
            triangle.dirty = 0;

        // With an aggressiveness of 7 the first pass allows 3^7 * 1e-9, about 2.2e-6, and the
        // second 4^7 * 1e-9, about 1.6e-5.
        const double threshold = k_thresholdScale * std::pow(double(iteration + 3), aggressiveness);
        if (verbose && iteration % k_refreshInterval == 0)
            std::printf("iteration %d - triangles %d threshold %g\n", iteration, triangleCount - deletedCount,
                        threshold);

        for (size_t t = 0; t < triangles.size(); ++t)
        {
            // Dirty triangles were already changed in this pass and wait for the next.
            if (triangles[t].err[3] > threshold || triangles[t].deleted || triangles[t].dirty)
                continue;
            for (int j = 0; j < 3; ++j)
            {
                const SimplifierTriangle& triangle = triangles[t];
                const int i0 = triangle.v[j], i1 = triangle.v[(j + 1) % 3];
                // Ends with different border flags are not merged, which keeps border vertices
                // from being drawn inwards and leaves the kept vertex's flag valid.
                if (!(triangle.err[j] < threshold) || vertices[i0].border != vertices[i1].border)
                    continue;

                glm::vec3 point;
                EdgeCollapseCost(i0, i1, point);
                vanish0.assign(vertices[i0].tcount, 0);
                vanish1.assign(vertices[i1].tcount, 0);
                if (WouldFlip(point, i0, i1, vanish0) || WouldFlip(point, i1, i0, vanish1))
                    continue;

                vertices[i0].p = point;
                vertices[i0].q += vertices[i1].q;
                const int32_t start = int32_t(refs.size());
                Relink(i0, i0, vanish0, deletedCount);
                Relink(i1, i0, vanish1, deletedCount);
                const int32_t count = int32_t(refs.size()) - start;
                SimplifierVertex& kept = vertices[i0];
                // The new list takes the kept vertex's old place if it fits, otherwise it stays at
                // the end. Two vertices of 6 triangles each that share 2 leave 4 + 4 = 8
                // references, too many for the old 6.
                if (count <= kept.tcount)
                {
                    if (count)
                        std::copy(refs.begin() + start, refs.end(), refs.begin() + kept.tstart);
                    refs.resize(start);
                }
                else
                {
                    kept.tstart = start;
                }
                kept.tcount = count;
                // The collapsed edge belonged to this triangle, which is now deleted.
                break;
            }
            if (triangleCount - deletedCount <= targetCount)
                break;
        }
    }
    Compact();
}

// Here `tcount` marks a vertex in use and `tstart` holds its new index: if 0, 2 and 3 are used,
// they become 0, 1 and 2.
void MeshSimplifier::Compact()
{
    for (SimplifierVertex& vertex : vertices)
        vertex.tcount = 0;
    std::erase_if(triangles, [](const SimplifierTriangle& triangle) { return triangle.deleted; });
    for (const SimplifierTriangle& triangle : triangles)
        for (const int32_t vertex : triangle.v)
            vertices[vertex].tcount = 1;

    int32_t used = 0;
    for (SimplifierVertex& vertex : vertices)
    {
        if (vertex.tcount)
        {
            vertex.tstart = used;
            // Only the position moves down; copying the whole vertex would overwrite a `tstart`
            // that the last loop still needs.
            vertices[used++].p = vertex.p;
        }
    }
    for (SimplifierTriangle& triangle : triangles)
        for (int32_t& vertex : triangle.v)
            vertex = vertices[vertex].tstart;
    vertices.resize(used);
}
