/*
 * Checks that fitting pairs of points recovers the motion between them, and that the list
 * collecting such pairs fills and empties as the tool expects. The fit tests send known points
 * through a known matrix, hand the resulting pairs to FitPointPairs and compare the answer with
 * that matrix. The result is an optional, so tests that expect a fit dereference it directly and
 * the refusal test checks that it is empty. The last test uses PointPairList alone and follows it
 * from its first open entry to its limit.
 */
#include "toolchain/tools/transformation/registration/pointpairs.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <random>

namespace
{
// The first point of a pair is the source and the second its image, so the expected fit is the
// motion itself and not its inverse. The w of 1 lets the translation act.
std::vector<TransformationPointPair> Pair(const std::vector<glm::vec3>& points, const glm::mat4& motion)
{
    std::vector<TransformationPointPair> pairs;
    for (const glm::vec3& point : points)
        pairs.push_back({point, glm::vec3(motion * glm::vec4(point, 1))});
    return pairs;
}

void ExpectNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-5f)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], tolerance) << column << ", " << row;
}

// The corners span all three dimensions at distances 1, 2 and 3 from the origin, so a swapped or
// mirrored axis cannot pass for the right answer.
const std::vector<glm::vec3> k_tetrahedron{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
// Read from the right: scale by 2, a quarter turn about y, then the shift. The corner (1, 0, 0)
// becomes (2, 0, 0), then (0, 0, -2), then (1, 2, 1).
const glm::mat4 k_similarity = glm::scale(
    glm::rotate(glm::translate(glm::mat4(1), {1, 2, 3}), glm::radians(90.0f), glm::vec3(0, 1, 0)), glm::vec3(2));
} // namespace

TEST(PointPairs, AFitGivesBackTheSimilarityThatMovedThePoints)
{
    ExpectNear(*FitPointPairs(Pair(k_tetrahedron, k_similarity)), k_similarity);
    ExpectNear(*FitPointPairs(Pair(k_tetrahedron, glm::mat4(1))), glm::mat4(1));
}

TEST(PointPairs, TheScaleIsTheRatioOfTheSpreads)
{
    // Doubling every distance of the target from its centroid doubles the scale, whatever else moves.
    auto pairs = Pair(k_tetrahedron, k_similarity);
    glm::vec3 centroid(0);
    for (const auto& pair : pairs)
        centroid += pair.second / 4.0f;
    for (auto& pair : pairs)
        pair.second = centroid + 2.0f * (pair.second - centroid);
    const glm::mat4 fit = *FitPointPairs(pairs);
    // The length of a column is the scale along that axis: 2 from the similarity, times 2 from the
    // spreading, gives 4.
    EXPECT_NEAR(glm::length(glm::vec3(fit[0])), 4, 1e-5);
}

TEST(PointPairs, MirrorImagesReflectWhilePointsInOnePlaneTurn)
{
    const glm::mat4 mirror = glm::scale(glm::mat4(1), {-1, 1, 1});
    // A negative determinant means that the fit contains a reflection, the only way to match a
    // mirrored solid.
    EXPECT_LT(glm::determinant(*FitPointPairs(Pair(k_tetrahedron, mirror))), 0);

    // Points on one face: the mirror image fits as well as the rotation, whose sign is chosen.
    std::mt19937 random(3);
    // The fixed seed above gives the same 50 trials on each run with the same library.
    std::uniform_real_distribution<float> coordinate(-1, 1);
    for (int trial = 0; trial < 50; ++trial)
    {
        std::vector<glm::vec3> face;
        for (int i = 0; i < 6; ++i)
            face.emplace_back(coordinate(random), coordinate(random), 0.5f);
        const glm::mat4 motion =
            glm::rotate(glm::translate(glm::mat4(1), {coordinate(random), 0, 2}), 3 * coordinate(random),
                        glm::normalize(glm::vec3(coordinate(random), coordinate(random), 1)));
        const glm::mat4 fit = *FitPointPairs(Pair(face, motion));
        EXPECT_GT(glm::determinant(fit), 0) << "trial " << trial;
        ExpectNear(fit, motion, 1e-4f);
    }
}

TEST(PointPairs, CoincidentPointsAreRefused)
{
    const std::vector<glm::vec3> same(5, glm::vec3(1, 2, 3));
    EXPECT_FALSE(FitPointPairs(Pair(same, k_similarity)));
    std::vector<TransformationPointPair> collapsed = Pair(k_tetrahedron, k_similarity);
    for (auto& pair : collapsed)
        pair.second = {4, 4, 4};
    EXPECT_FALSE(FitPointPairs(collapsed));
    EXPECT_FALSE(FitPointPairs({}));
}

TEST(PointPairs, TheListTakesPointsInTurnUpToItsLimitAndDropsAHalfPlacedPair)
{
    PointPairList list;
    EXPECT_EQ(list.GetEntries().size(), 1u);
    // Odd counts leave a pair half placed. The eighth point completes the fourth pair, which makes
    // the list sufficient and opens a fifth, empty entry.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(list.IsAwaitingSecondPoint(), i % 2 == 1);
        EXPECT_FALSE(list.HasEnoughPairs());
        list.Place(glm::vec3(float(i)));
    }
    EXPECT_EQ(list.GetEntries().size(), 5u);
    EXPECT_TRUE(list.HasEnoughPairs());
    // The ninth point fills half of the fifth entry. Taking the pairs leaves it out, so the last
    // pair returned holds points 6 and 7.
    list.Place(glm::vec3(42));
    EXPECT_EQ(list.GetEntries().back().first, glm::vec3(42));

    const std::vector<TransformationPointPair> pairs = list.TakeCompletePairs();
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[3].first, glm::vec3(6));
    EXPECT_EQ(pairs[3].second, glm::vec3(7));
    EXPECT_FALSE(list.IsAwaitingSecondPoint());

    list.Clear();
    int placed = 0;
    // Place returns false once the list is full, which ends the loop.
    while (list.Place(glm::vec3(1)))
        ++placed;
    EXPECT_EQ(placed, 2 * 99) << "99 complete pairs and an empty open entry";
    EXPECT_EQ(list.GetEntries().size(), PointPairList::k_maxEntries);
}
