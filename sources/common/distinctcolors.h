#pragma once

// Colour number n of 231 that stand apart from one another, from 0 to 255. Any n will do; number 0 is white.

#include <glm/glm.hpp>

#include <string>

glm::vec3 GetPaletteColor(int n);
glm::vec4 GetPaletteColorRGBA(int n);
glm::ivec3 GetPaletteColorInt(int n);
glm::ivec4 GetPaletteColorIntRGBA(int n);
/// "rrggbbaa", as text markup takes it.
std::string GetPaletteColorHex(int n);
