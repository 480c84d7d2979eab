/*
 * Turns the intensity along a grid of rays into the two faces of a sheet, and those faces into
 * meshes and a thickness. RayProfiles averages the raw sums, Find reads the crossings from them,
 * and ApplyMedianFilter and Reframe rework the rays. MeasureThickness has to run after these,
 * since they do not update the mean normal. The mesh builders address vertices by ray index, so
 * `rays` must stay in row order with `raysPerSide` squared entries.
 */
#include "projects/raycaster/sheet/sheetfaces.h"

#include "zrframework/zrcollision/zrcollisionmesh.h"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace
{
constexpr float k_faceThreshold = 0.1f;

/// The first sample that exceeds `level`, going from `from` towards `end`, which is left out; -1 if none does.
int FindFirstAbove(const std::vector<float>& profile, float level, int from, int end)
{
    for (int i = from; i != end; i += from < end ? 1 : -1)
    {
        if (profile[i] > level)
            return i;
    }
    return -1;
}

// Skips empty samples at one end of the slab, so that the level comes from the first one with any
// intensity. If there is none, the sample at `from` is used.
float GetReferenceLevel(const std::vector<float>& mean, int from, int towards)
{
    const int first = FindFirstAbove(mean, 0, from, towards);
    return mean[first < 0 ? from : first];
}

float Median(std::vector<float>& values)
{
    const auto middle = values.begin() + values.size() / 2;
    std::ranges::nth_element(values, middle);
    return *middle;
}

void AddQuad(std::vector<uint32_t>& triangles, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    triangles.insert(triangles.end(), {a, b, c, b, d, c});
}

/// A grid of `n` by `n` vertices that begins at `first`.
void AddFace(std::vector<uint32_t>& triangles, uint32_t n, uint32_t first)
{
    // Adding 1 to the row, rather than subtracting it from `n`, keeps the unsigned comparison
    // right for an empty grid.
    for (uint32_t row = 0; row + 1 < n; ++row)
    {
        for (uint32_t v = first + row * n; v + 1 < first + (row + 1) * n; ++v)
            AddQuad(triangles, v, v + 1, v + n, v + n + 1);
    }
}
} // namespace

RayProfiles::RayProfiles(const Table& sums, const Table& counts) : rays(sums), mean(sums.at(0).size())
{
    std::vector<double> totals(mean.size()), weights(mean.size());
    for (size_t ray = 0; ray < rays.size(); ++ray)
    {
        for (size_t k = 0; k < mean.size(); ++k)
        {
            const float count = counts.at(ray).at(k);
            float& sample = rays[ray].at(k);
            // The raw sum joins the total before it is divided, so the mean weighs rays by their
            // counts: sums of 6 and 10 with counts of 3 and 1 give 16 / 4 = 4, not the average of
            // 2 and 10.
            totals[k] += sample;
            weights[k] += count;
            if (count > 0)
                sample /= count;
            else if (k > 0)
                sample = rays[ray][k - 1];
        }
    }
    for (size_t k = 0; k < mean.size(); ++k)
        mean[k] = weights[k] > 0 ? float(totals[k] / weights[k]) : 0;
}

std::vector<glm::vec4> RayProfiles::ToHistogram() const
{
    std::vector<glm::vec4> table(k_histogramSize, glm::vec4(0));
    const float peak = mean.empty() ? 0 : std::ranges::max(mean);
    // The peak test avoids a division by zero. With 512 samples, 0 and 1 both land in entry 0 and
    // the later one wins.
    for (size_t k = 0; k < mean.size() && peak > 0; ++k)
        table[std::lround(double(k * (k_histogramSize - 1)) / double(mean.size()))] = {glm::vec2(mean[k] / peak), 0, 0};
    return table;
}

SheetFaces SheetFaces::Find(const RayProfiles& profiles, glm::vec2 slab, const glm::mat4& box)
{
    const int samples = int(profiles.mean.size());
    const glm::ivec2 limits = glm::round(glm::clamp(slab, 0.0f, 1.0f) * float(samples - 1));
    const float topLevel = k_faceThreshold * GetReferenceLevel(profiles.mean, limits.x, limits.y);
    const float bottomLevel = k_faceThreshold * GetReferenceLevel(profiles.mean, limits.y, limits.x);
    // The centre of a cell on the scale from -1 to 1: index 0 of 4 gives -0.75, index 3 gives
    // 0.75. Heights are negated below because sample 0 lies at the y = 1 end.
    const auto toBox = [](int index, int count) { return float(2 * index + 1) / float(count) - 1; };

    SheetFaces faces{.box = box, .raysPerSide = int(std::sqrt(profiles.rays.size()))};
    const int n = faces.raysPerSide;
    for (int i = 0; i < n * n; ++i)
    {
        int entry = FindFirstAbove(profiles.rays[i], topLevel, 0, samples);
        int exit = FindFirstAbove(profiles.rays[i], bottomLevel, samples - 1, -1);
        // The two ends have different levels, so the last crossing can come before the first. Both
        // faces then go midway between the limits, to 45 for 20 and 70, and the ray counts as
        // having no thickness.
        if (exit < entry)
            entry = exit = (limits.x + limits.y) / 2;
        faces.rays.push_back({{toBox(i % n, n), toBox(i / n, n)}, -toBox(entry, samples), -toBox(exit, samples)});
    }
    return faces;
}

bool SheetFaces::HasThickness() const
{
    return std::ranges::any_of(rays, [](const Ray& ray) { return ray.top > ray.bottom; });
}

void SheetFaces::ApplyMedianFilter(int radius)
{
    // Windows read from a copy, or values already filtered would leak into their neighbours.
    // Radius 1 takes the fifth of nine sorted values.
    const std::vector<Ray> source = rays;
    const int n = raysPerSide, width = 2 * radius + 1;
    std::vector<float> window;
    for (int row = radius; row < n - radius; ++row)
    {
        for (int column = radius; column < n - radius; ++column)
        {
            for (float Ray::*face : {&Ray::top, &Ray::bottom})
            {
                window.clear();
                for (int i = 0; i < width * width; ++i)
                    window.push_back(source[(row - radius + i / width) * n + column - radius + i % width].*face);
                rays[row * n + column].*face = Median(window);
            }
        }
    }
}

void SheetFaces::Reframe(int margin, const glm::mat4& newBox)
{
    const glm::mat4 toNewBox = glm::inverse(newBox);
    std::vector<Ray> kept;
    for (int row = margin; row < raysPerSide - margin; ++row)
    {
        for (int column = margin; column < raysPerSide - margin; ++column)
        {
            const Ray& ray = rays[row * raysPerSide + column];
            // GetPoint still needs the old `box`, which is why that is replaced last. A ray keeps
            // the x and z of its top point, so it stays exact only if both boxes have parallel y
            // axes. Its thickness is left unset.
            const glm::vec3 top = toNewBox * glm::vec4(GetPoint(ray, ray.top), 1);
            const glm::vec3 bottom = toNewBox * glm::vec4(GetPoint(ray, ray.bottom), 1);
            kept.push_back({{top.x, top.z}, top.y, bottom.y});
        }
    }
    rays = std::move(kept);
    raysPerSide = std::max(raysPerSide - 2 * margin, 0);
    box = newBox;
}

std::vector<float> SheetFaces::GetVertices() const
{
    std::vector<float> vertices;
    for (float Ray::*face : {&Ray::top, &Ray::bottom})
    {
        for (const Ray& ray : rays)
        {
            const glm::vec3 point = GetPoint(ray, ray.*face);
            vertices.insert(vertices.end(), {point.x, point.y, point.z});
        }
    }
    return vertices;
}

std::vector<uint32_t> SheetFaces::GetClosedSurface() const
{
    const uint32_t n = raysPerSide, below = n * n;
    std::vector<uint32_t> triangles;
    AddFace(triangles, n, 0);
    AddFace(triangles, n, below);

    // The walls follow the first row, the last row, the first column and the last column; for n =
    // 3 they start at vertices 0, 6, 0 and 2.
    const std::pair<uint32_t, uint32_t> startsAndSteps[] = {{0, 1}, {below - n, 1}, {0, n}, {n - 1, n}};
    for (const auto& [start, step] : startsAndSteps)
    {
        for (uint32_t i = 0, v = start; i + 1 < n; ++i, v += step)
            AddQuad(triangles, v, v + step, v + below, v + step + below);
    }
    return triangles;
}

float SheetFaces::MeasureThickness()
{
    std::vector<uint32_t> topFace, bottomFace;
    AddFace(topFace, raysPerSide, 0);
    AddFace(bottomFace, raysPerSide, uint32_t(rays.size()));

    const auto topOf = [this](uint32_t index) { return glm::dvec3(GetPoint(rays[index], rays[index].top)); };
    glm::dvec3 normals(0);
    // Unit normals make large and small triangles count alike. Edges along x and then z give a
    // cross product towards -y, from the top face to the bottom one.
    for (size_t i = 0; i < topFace.size(); i += 3)
        normals += glm::normalize(
            glm::cross(topOf(topFace[i + 1]) - topOf(topFace[i]), topOf(topFace[i + 2]) - topOf(topFace[i])));
    // A mirrored box winds its triangles the other way.
    meanNormal = glm::normalize(normals) * glm::sign(glm::determinant(glm::dmat3(box)));

    ZR::CollisionMesh bottom;
    bottom.Build(GetVertices(), std::move(bottomFace));
    double sum = 0;
    int hits = 0;
    for (Ray& ray : rays)
    {
        ray.thickness.reset();
        if (float distance = 0; ray.top > ray.bottom && bottom.Raycast(GetPoint(ray, ray.top), meanNormal, distance))
        {
            ray.thickness = distance;
            sum += distance;
            ++hits;
        }
    }
    return hits ? float(sum / hits) : 0;
}
