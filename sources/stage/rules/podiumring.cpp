/*
 * Places buttons and captions along the columns of the base matrix, so that they turn with the
 * desk.
 */
#include "stage/rules/podiumring.h"

#include <glm/gtc/matrix_transform.hpp>

namespace PodiumRing
{
namespace
{
constexpr float k_radiansPerDegree = 0.017453292f;
constexpr float k_ringCentreTowardsPresenter = 0.6f;
constexpr float k_labelHeight = 0.05f;
constexpr float k_absoluteLabelAhead = 0.025f;

glm::vec3 Column(const glm::mat4& matrix, int column) { return glm::vec3(matrix[column]); }
} // namespace

glm::vec3 GetButtonPosition(const glm::mat4& base, const glm::vec3& podium, float degrees, float radius)
{
    // Turns column 0 about column 2. With an identity base, 90 degrees and radius 1, `along` is
    // (0, 1, 0), so the button ends 0.4 from the podium along column 1.
    const glm::mat4 turn = glm::rotate(glm::mat4(1), degrees * k_radiansPerDegree, Column(base, 2));
    const glm::vec3 along = glm::vec3(turn * base[0]);
    return podium + Column(base, 3) - k_ringCentreTowardsPresenter * Column(base, 1) + radius * along;
}

glm::vec3 GetLabelPosition(const glm::mat4& base, const glm::vec3& button)
{
    return button + k_labelHeight * Column(base, 2);
}

glm::vec3 GetAbsoluteLabelPosition(const glm::mat4& base, const glm::vec3& button)
{
    // Moves along column 1, not up as on the ring.
    return button + k_absoluteLabelAhead * Column(base, 1) + Column(base, 3);
}
} // namespace PodiumRing
