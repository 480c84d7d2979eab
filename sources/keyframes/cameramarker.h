#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

class Core;

/// A short camera frustum at a key frame's viewpoint, with its number beside it unless `label` is empty. Nothing
/// without a loaded project.
void DrawCameraMarker(Core* core, const glm::vec3& position, const glm::quat& rotation, const glm::ivec3& color,
                      const std::string& label);
