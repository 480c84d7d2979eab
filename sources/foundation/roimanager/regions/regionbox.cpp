/*
 * Computes with boxes given as two corners, without any shared state. Corners are numbered by
 * three bits, 4 for x, 2 for y and 1 for z, and the edge table depends on that numbering.
 */
#include "foundation/roimanager/regions/regionbox.h"

#include <algorithm>

namespace RegionBox
{
Box Span(const glm::vec3& a, const glm::vec3& b) { return {glm::min(a, b), glm::max(a, b)}; }

// A box wholly outside collapses onto the nearest face: 12 to 15 within 0 to 10 becomes 10 to 10.
Box Clamp(const Box& box, const Box& bounds)
{
    return {glm::clamp(box.first, bounds.first, bounds.second), glm::clamp(box.second, bounds.first, bounds.second)};
}

// `bounds` needs an extent on every axis, as each is divided by.
Box Normalize(const Box& box, const Box& bounds)
{
    const glm::vec3 extent = bounds.second - bounds.first;
    return {(box.first - bounds.first) / extent, (box.second - bounds.first) / extent};
}

bool IsZero(const Box& box) { return box.first == glm::vec3(0) && box.second == glm::vec3(0); }

glm::vec3 GetCorner(const Box& box, int index)
{
    glm::vec3 corner;
    // Index 5, binary 101, is the corner with upper x, lower y and upper z.
    for (int axis = 0; axis < 3; ++axis)
        corner[axis] = index & GetCornerBit(axis) ? box.second[axis] : box.first[axis];
    return corner;
}

Edge GetEdge(const Box& box, int index)
{
    // The two indices of a pair differ in one bit, so each edge runs along one axis.
    static constexpr std::pair<int, int> k_corners[k_edgeCount] = {{0, 1}, {0, 2}, {0, 4}, {7, 6}, {7, 5}, {7, 3},
                                                                   {6, 4}, {5, 4}, {2, 3}, {1, 3}, {1, 5}, {2, 6}};
    return {GetCorner(box, k_corners[index].first), GetCorner(box, k_corners[index].second)};
}

glm::vec3 GetMidpoint(const Edge& edge) { return (edge.first + edge.second) * 0.5f; }

Box ShrinkToBlocks(const Box& box, const glm::vec3& blockSize, int64_t capacity)
{
    const glm::vec3 spanned = glm::ceil((box.second - box.first) / blockSize);

    // A box n blocks long touches n + 1 of them, unless it happens to lie on the grid.
    glm::vec3 blocks = spanned;
    // With 10 x 4 x 4 blocks and a capacity of 200, 11 * 5 * 5 = 275 is too many; the long side
    // shrinks to 7, where 8 * 5 * 5 = 200 fits.
    while (double(blocks.x + 1) * (blocks.y + 1) * (blocks.z + 1) > double(capacity))
    {
        float& longest = *std::max_element(&blocks.x, &blocks.x + 3);
        // The longest side is down to one block, so a capacity below 2 * 2 * 2 = 8 is not met.
        if (!(longest > 1))
            break;
        --longest;
    }
    if (blocks == spanned)
        return box;

    const glm::vec3 centre = GetMidpoint(box);
    return {centre - blocks * blockSize * 0.5f, centre + blocks * blockSize * 0.5f};
}
} // namespace RegionBox
