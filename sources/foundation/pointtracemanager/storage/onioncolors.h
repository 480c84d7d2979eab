#pragma once

#include <glm/vec3.hpp>

#include <string>

// The numbered colours of onion series: 0 to 6 are "Red" to "Violet", 7 is "Eraser" and 8 "Unknown".

/// 8 for a name, or a value, that is none of theirs.
int GetOnionColorByName(std::string name);
int GetOnionColorByValue(glm::ivec3 color);
/// Empty for a number outside the table.
std::string GetOnionColorName(int number);
/// Black for any but 0 to 6.
glm::ivec3 GetOnionColorValue(int number);
