/*
 * Checks where `PodiumRing` puts buttons and labels around a podium, comparing each coordinate
 * with a hand-worked position to within 1e-6.
 */
#include "stage/rules/podiumring.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << i;
}

TEST(PodiumRing, ButtonsLieOnRingsCentredTowardsThePresenter)
{
    // The presenter looks along +y; the podium stands at (0, 1, 1).
    const glm::mat4 base(1);
    const glm::vec3 podium(0, 1, 1);
    // The ring's centre lies 0.6 before the podium, at y = 1 - 0.6 = 0.4. Angle 90 points along
    // +y, so radius 0.5 gives y = 0.9.
    ExpectNear(PodiumRing::GetButtonPosition(base, podium, 90, 0.5f), {0, 0.9f, 1});
    ExpectNear(PodiumRing::GetButtonPosition(base, podium, 90, 0.7f), {0, 1.1f, 1});
    ExpectNear(PodiumRing::GetButtonPosition(base, podium, 0, 0.6f), {0.6f, 0.4f, 1});
    ExpectNear(PodiumRing::GetButtonPosition(base, podium, 180, 0.6f), {-0.6f, 0.4f, 1});
    ExpectNear(PodiumRing::GetButtonPosition(base, podium, 60, 0.6f),
               {0.6f * std::cos(glm::radians(60.f)), 0.4f + 0.6f * std::sin(glm::radians(60.f)), 1});
}

TEST(PodiumRing, FollowsTheTurnAndOffsetOfThePodium)
{
    // Turned to face −x, lifted by its offset.
    glm::mat4 base = glm::rotate(glm::mat4(1), glm::radians(90.f), {0, 0, 1});
    base[3] = {0, 0, 0.25f, 1};
    // The turn maps +y to -x: the centre is at x = 2 + 0.6 = 2.6, and 0.5 back along -x gives 2.1.
    const glm::vec3 button = PodiumRing::GetButtonPosition(base, {2, 0, 0}, 90, 0.5f);
    ExpectNear(button, {2.1f, 0, 0.25f});
    ExpectNear(PodiumRing::GetLabelPosition(base, button), {2.1f, 0, 0.3f});
    ExpectNear(PodiumRing::GetAbsoluteLabelPosition(base, {1, 1, 1}), {0.975f, 1, 1.25f});
}
} // namespace
