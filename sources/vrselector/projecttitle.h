#pragma once

#include <glm/vec2.hpp>

#include <string>

/// Queues a project's name and citation with the text engine, for the lower left of a target of `size` pixels. They
/// fade out within two seconds of `age`.
void DrawProjectTitle(const std::string& name, const std::string& citation, glm::ivec2 size, float age);
