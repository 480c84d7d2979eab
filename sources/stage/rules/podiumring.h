#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

/// Where the podium's buttons sit. A button's angle is in degrees: 90 straight ahead of the presenter, smaller to the
/// right, larger to the left. The rings are centred 0.6 from the podium's centre towards the presenter.
namespace PodiumRing
{
/// `base` is the podium's orientation: column 1 points away from the presenter, column 2 up, column 3 an offset.
glm::vec3 GetButtonPosition(const glm::mat4& base, const glm::vec3& podium, float degrees, float radius);

/// A ring button's label floats just above it.
glm::vec3 GetLabelPosition(const glm::mat4& base, const glm::vec3& button);
/// A button placed at an absolute position has its label a little ahead, at the base's offset.
glm::vec3 GetAbsoluteLabelPosition(const glm::mat4& base, const glm::vec3& button);
} // namespace PodiumRing
