#pragma once

#include <glm/glm.hpp>

/// A controller points 30 degrees below its own forward axis.
inline const glm::mat3 k_pointerTilt3(1, 0, 0, 0, 0.8660254f, -0.5f, 0, 0.5f, 0.8660254f);

/// The same turn. Its last column is all zeros, so a product with it keeps only the rotation.
inline const glm::mat4 k_pointerTilt(1, 0, 0, 0, 0, 0.8660254f, -0.5f, 0, 0, 0.5f, 0.8660254f, 0, 0, 0, 0, 0);

/// Takes the y-up space of the VR runtimes to our z-up world.
inline const glm::mat4 k_xRotation90(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
