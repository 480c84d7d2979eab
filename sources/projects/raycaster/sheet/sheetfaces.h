#pragma once

#include <glm/mat4x4.hpp>

#include <optional>
#include <vector>

// A porous sheet is measured inside a box, the cube from -1 to 1 under a transform. Rays cross it on a square grid from
// y = 1 to y = -1; ray row * n + column has its column along x and its row along z.

/// The intensity along each ray, and along all together.
struct RayProfiles
{
    using Table = std::vector<std::vector<float>>;
    static constexpr size_t k_histogramSize = 256;

    RayProfiles() = default;
    /// A sample that nothing contributed to repeats the one before it.
    RayProfiles(const Table& sums, const Table& counts);

    /// The mean profile as the histogram widget takes it, scaled to a peak of 1.
    std::vector<glm::vec4> ToHistogram() const;

    Table rays;
    std::vector<float> mean;
};

/// Where each ray enters and leaves the sheet.
struct SheetFaces
{
    struct Ray
    {
        /// In the box: x and z, and the y of the two faces.
        glm::vec2 place;
        float top;
        float bottom;
        /// From the top face along the mean normal, in the project's unit; nothing if that misses the bottom face.
        std::optional<float> thickness;
    };

    /// A face is where a ray passes a tenth of the mean intensity at that end of the slab. `slab` is its upper and
    /// lower limit, as fractions of the box's height from the top.
    static SheetFaces Find(const RayProfiles& profiles, glm::vec2 slab, const glm::mat4& box);

    /// Whether any ray has two distinct faces.
    bool HasThickness() const;
    /// Rays nearer the border than `radius` stay as they are.
    void ApplyMedianFilter(int radius);
    /// Drops `margin` rays on every side and expresses the rest in another box.
    void Reframe(int margin, const glm::mat4& newBox);
    /// Sets `meanNormal` and the thickness of each ray that meets the sheet, and returns their average.
    float MeasureThickness();

    /// A point of a ray, in the project.
    glm::vec3 GetPoint(const Ray& ray, float y) const { return box * glm::vec4(ray.place.x, y, ray.place.y, 1); }
    /// The vertices of the top face and then of the bottom face, three floats each.
    std::vector<float> GetVertices() const;
    /// The two faces and the walls between them, over `GetVertices`.
    std::vector<uint32_t> GetClosedSurface() const;

    glm::mat4 box{0};
    int raysPerSide = 0;
    std::vector<Ray> rays;
    /// From the top face towards the bottom one.
    glm::vec3 meanNormal{0};
};
