/*
 * Draws the ray caster's box, cast markers and thickness lines as vertices that are committed
 * shape by shape. Box corners are given in the cube from -1 to 1 and mapped by `box`, with y as
 * the height. The box and marker helpers also record each shape in `sync`; the thickness lines do
 * not.
 */
#include "projects/raycaster/raycasterdrawing.h"

#include "application/usergeometrysync.h"
#include "projects/raycaster/sheet/sheetfaces.h"

#include <algorithm>

namespace
{
const glm::ivec4 k_markerColor(127);
constexpr float k_markerSize = 0.006f;
constexpr float k_coneLength = 0.05f;
const glm::vec2 k_footprint[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

const glm::vec4 k_thinColor(63, 0, 0, 255);
const glm::vec4 k_thickColor(255, 255, 127, 255);
constexpr float k_thicknessLineSize = 0.005f;
} // namespace

void DrawCornerColouredBox(GeometryRenderer& renderer, UserGeometrySync& sync, const glm::mat4& box, float size)
{
    // Neighbours in a line differ in one bit, hence 0, 1, 3, 2. Two closed squares and four single
    // lines make the twelve edges.
    static const std::vector<int> lines[] = {{0, 1, 3, 2, 0}, {4, 5, 7, 6, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
    for (const std::vector<int>& line : lines)
    {
        for (const int corner : line)
        {
            // Corner 5 is binary 101, so its bits (1, 0, 1) give position (1, -1, 1) and colour
            // (255, 0, 255).
            const glm::ivec4 bits(corner & 1, corner >> 1 & 1, corner >> 2, 1);
            renderer.AddVertex(box * glm::vec4(2 * bits - 1), size, 255 * bits);
        }
        sync.RecordLines();
        renderer.CommitLines();
    }
}

void DrawCastMarkers(GeometryRenderer& renderer, UserGeometrySync& sync, const glm::mat4& box, glm::vec2 slab)
{
    for (const glm::vec2 corner : k_footprint)
    {
        const glm::vec3 tip = box * glm::vec4(corner.x, 1, corner.y, 1);
        renderer.AddVertex(tip, k_markerSize / 10, k_markerColor);
        // Normalising the box's height axis keeps the cone's length the same for low and tall
        // boxes.
        renderer.AddVertex(tip + k_coneLength * glm::normalize(glm::vec3(box[1])), k_markerSize, k_markerColor);
        sync.RecordCylinders();
        renderer.CommitCylinders();
    }

    for (const float limit : {slab.x, slab.y})
    {
        // Limits count from the top: 0 maps to y = 1, 0.25 to 0.5, and 1 to -1.
        for (const glm::vec2 corner : k_footprint)
            renderer.AddVertex(box * glm::vec4(corner.x, 1 - 2 * limit, corner.y, 1), k_markerSize, k_markerColor);
    }
    sync.RecordSpheres();
    renderer.CommitSpheres();
}

void DrawThicknessLines(GeometryRenderer& renderer, const SheetFaces& faces)
{
    float thickest = 0;
    for (const SheetFaces::Ray& ray : faces.rays)
        thickest = std::max(thickest, ray.thickness.value_or(0));

    for (const SheetFaces::Ray& ray : faces.rays)
    {
        // An empty optional compares less than 0, so rays without a thickness are skipped, as are
        // NaN ones. Any ray that passes also guarantees `thickest` is above 0 for the division.
        if (!(ray.thickness > 0))
            continue;
        const glm::ivec4 color = k_thinColor + (k_thickColor - k_thinColor) * (*ray.thickness / thickest);
        const glm::vec3 top = faces.GetPoint(ray, ray.top);
        renderer.AddVertex(top, k_thicknessLineSize, color);
        renderer.AddVertex(top + *ray.thickness * faces.meanNormal, k_thicknessLineSize, color);
        renderer.CommitLines();
    }
}
