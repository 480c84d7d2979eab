/*
 * Tests ray crossings, ray distances and box and sphere probes against a collision mesh. MakeCube
 * supplies a cube with many shared edges and corners, which rays are sent through exactly, because
 * a crossing there is easily missed or counted twice.
 */
#include "zrframework/zrcollision/zrcollisionmesh.h"

#include <gtest/gtest.h>

namespace
{
/// The cube from 0 to 4, each face cut into unit squares.
ZR::CollisionMesh MakeCube()
{
    std::vector<float> vertices;
    // The last index refers to no vertex; Build has to cope with such a triangle, and it must add
    // no crossing.
    std::vector<uint32_t> triangles = {0, 1, 1'000'000};
    for (int face = 0; face < 6; ++face)
        for (int square = 0; square < 16; ++square)
        {
            for (uint32_t corner : {0, 1, 3, 0, 3, 2})
                triangles.push_back(uint32_t(vertices.size() / 3) + corner);
            for (int corner = 0; corner < 4; ++corner)
            {
                // The first entry is the face's fixed coordinate, 0 for faces 0 to 2 and 4 for the
                // rest; the loop below rotates the axes by `face`. Face 4, square 6, corner 1
                // gives {4, 3, 1}, stored as {3, 1, 4}.
                const int point[] = {face / 3 * 4, square % 4 + corner % 2, square / 4 + corner / 2};
                for (int axis = 0; axis < 3; ++axis)
                    vertices.push_back(float(point[(axis + face) % 3]));
            }
        }
    ZR::CollisionMesh mesh;
    mesh.Build(vertices, triangles);
    return mesh;
}

TEST(CollisionMesh, CrossingsThroughEdgesAndCornersKeepTheirParity)
{
    const ZR::CollisionMesh cube = MakeCube();
    for (int i = 0; i < 7 * 7 * 7; ++i)
    {
        // Counts in base 7 through all directions with components from -3 to 3; only i = 171 gives
        // zero.
        const glm::vec3 direction = glm::vec3(i % 7, i / 7 % 7, i / 49) - 3.0f;
        if (direction == glm::vec3(0))
            continue;
        float distance = 0;
        int inside = 0, outside = 0;
        // From inside, a ray leaves once, even through the corner {4, 4, 4}. The second start lies
        // outside but in the plane of the face z = 0, so some rays run along that face.
        cube.Raycast({1, 1, 1}, direction, distance, inside);
        cube.Raycast({-1, 2, 0}, direction, distance, outside);
        EXPECT_EQ(inside, 1) << i;
        EXPECT_EQ(outside % 2, 0) << i;
    }
}

TEST(CollisionMesh, DistanceIsInLengthsOfTheDirection)
{
    const ZR::CollisionMesh cube = MakeCube();
    float distance = -1;
    EXPECT_FALSE(cube.Raycast({2, 2, 7}, {0, 0, 1}, distance));
    EXPECT_FALSE(cube.Raycast({2, 2, 2}, {0, 0, 0}, distance));
    EXPECT_FALSE(ZR::CollisionMesh().Raycast({2, 2, 2}, {0, 0, 1}, distance));
    // The three rays that failed have left the output as it was.
    EXPECT_EQ(distance, -1);
    EXPECT_TRUE(cube.Raycast({2, 2, 7}, {0, 0, -2}, distance));
    // From z = 7 to the top at 4 is 3 units, or 1.5 times a direction of length 2.
    EXPECT_FLOAT_EQ(distance, 1.5f);
}

TEST(CollisionMesh, ProbesTouchTheTriangleAndNotItsBounds)
{
    ZR::CollisionMesh mesh;
    mesh.Build({3, 0, 0, 0, 3, 0, 0, 0, 3}, {0, 1, 2});
    // The triangle lies in the plane x + y + z = 3. The box's far corner sums to 2.7 here and to
    // 3.3 below, though both boxes overlap the triangle's bounds.
    EXPECT_TRUE(mesh.IsBoxEmpty({0.9f, 0.9f, 0.9f}, {0, 0, 0}));
    EXPECT_FALSE(mesh.IsBoxEmpty({1.1f, 1.1f, 1.1f}, {0, 0, 0}));
    // The plane is 3 / √3 = 1.732 from the origin.
    EXPECT_FALSE(mesh.IntersectsSphere({0, 0, 0}, 1.72f));
    EXPECT_TRUE(mesh.IntersectsSphere({0, 0, 0}, 1.74f));
    // The nearest point is the middle of an edge, {1.5, 1.5, 0}, at 2.121; the plane itself is
    // only 1.732 away, so testing that alone would report a hit.
    EXPECT_FALSE(mesh.IntersectsSphere({3, 3, 0}, 2.11f));
    EXPECT_TRUE(mesh.IntersectsSphere({3, 3, 0}, 2.13f));
}
} // namespace
