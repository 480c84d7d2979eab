/*
 * Checks the rules that bring one head to another: the turn about z between two view directions,
 * and the shift that puts one's own head where the other is. Poses come from Looking, which builds
 * a head matrix from a view direction, and the table of turns feeds one parameterised test. Poses
 * that give no turn or hold values that aren't finite are tested apart.
 */
#include "toolchain/tools/multiplayer/rules/sessionteleport.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <numbers>

using namespace SessionTeleport;

namespace
{
constexpr float k_pi = std::numbers::pi_v<float>;

/// A head that looks along `forward` (its -z), upright where it can be.
glm::mat4 Looking(glm::vec3 forward, glm::vec3 at = glm::vec3(0))
{
    const glm::vec3 back = -glm::normalize(forward);
    // Near the vertical, the cross product with z would shrink towards zero and could not be
    // normalised, so y stands in as the up direction.
    const glm::vec3 up = std::abs(back.z) > 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    const glm::vec3 right = glm::normalize(glm::cross(up, back));
    glm::mat4 pose(glm::vec4(right, 0), glm::vec4(glm::cross(back, right), 0), glm::vec4(back, 0), glm::vec4(at, 1));
    return pose;
}

struct Turn
{
    const char* name;
    glm::vec3 other;
    glm::vec3 room;
    // Radians, positive counter-clockwise seen from above: from +y to -x is +pi/2. The comparison
    // does not wrap, so the opposite case needs +pi and not -pi.
    float expected;
};

// Worked by hand: the turn about z from the room direction to the other's.
const Turn k_turns[] = {
    {"Same", {0, 1, 0}, {0, 1, 0}, 0},
    {"Opposite", {0, -1, 0}, {0, 1, 0}, k_pi},
    {"QuarterLeft", {-1, 0, 0}, {0, 1, 0}, k_pi / 2},
    {"QuarterRight", {1, 0, 0}, {0, 1, 0}, -k_pi / 2},
    {"ThreeQuartersBack", {-1, -1, 0}, {0, 1, 0}, 3 * k_pi / 4},
    {"LookingDownALittle", {0, 1, -3}, {1, 0, 0}, k_pi / 2},
};

class FacingTurnTest : public testing::TestWithParam<Turn>
{
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Directions, FacingTurnTest, testing::ValuesIn(k_turns),
                         [](const testing::TestParamInfo<Turn>& info) { return info.param.name; });

TEST_P(FacingTurnTest, TurnsTheRoomsDirectionOntoTheOtherHeads)
{
    const std::optional turn = FacingTurn(Looking(GetParam().other), Looking(GetParam().room));
    ASSERT_TRUE(turn);
    EXPECT_NEAR(*turn, GetParam().expected, 1e-5f);
}

TEST(FacingTurn, AHeadLookingStraightDownOrUpOrNotFiniteGivesNoTurn)
{
    EXPECT_FALSE(FacingTurn(Looking({0, 0, -1}), Looking({0, 1, 0})));
    EXPECT_FALSE(FacingTurn(Looking({0, 1, 0}), Looking({0, 0, 1})));
    glm::mat4 broken = Looking({0, 1, 0});
    // This entry is in the up column, not in the third column that holds the view direction, yet
    // the pose must still be refused.
    broken[1][1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(FacingTurn(broken, Looking({0, 1, 0})));
    EXPECT_FALSE(IsFinite(broken));
    broken = Looking({0, 1, 0});
    broken[3].x = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(IsFinite(broken));
}

TEST(FacingTurn, AlmostParallelDirectionsStayFinite)
{
    // Unit vectors a rounding apart: the sine's argument may pass 1.
    const std::optional turn = FacingTurn(Looking({1e-7f, 1, 0}), Looking({-1e-7f, 1, 0}));
    ASSERT_TRUE(turn);
    EXPECT_TRUE(std::isfinite(*turn));
    EXPECT_NEAR(*turn, 0, 1e-5f);
}

TEST(MoveOnto, PutsTheOwnHeadOnTheOther)
{
    const glm::vec3 translation(1, 2, 0), own(0.5f, -1, 1.6f);
    const glm::mat4 other = Looking({0, 1, 0}, {3, 4, 1.7f});
    // The heads differ by (2.5, 5, 0.1), so the translation (1, 2, 0) should become (3.5, 7, 0.1).
    const glm::vec3 moved = MoveOnto(translation, own, other);
    // The head moves with the translation.
    EXPECT_NEAR(glm::distance(own + (moved - translation), glm::vec3(3, 4, 1.7f)), 0, 1e-6f);
}
