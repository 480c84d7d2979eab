#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

struct SceneServices;

/// A short camera frustum at a key frame's viewpoint, seen through the loaded project's `projection`, with its number
/// beside it unless `label` is empty.
void DrawCameraMarker(const SceneServices& scene, const glm::mat4& projection, const glm::vec3& position,
                      const glm::quat& rotation, const glm::ivec3& color, const std::string& label);
