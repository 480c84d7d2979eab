#pragma once

#include <glm/glm.hpp>

#include <array>
#include <string>
#include <vector>

/// The seven colours that tools offer, and their names.
extern const std::vector<std::string> k_colorNames;
extern const std::vector<glm::vec4> k_colorValues;

/// Colours that are easy to tell apart, the earlier the easier, for numbered things. Components are 0 to 255.
inline constexpr int k_paletteSize = 231;
extern const std::array<int, k_paletteSize> k_paletteRed;
extern const std::array<int, k_paletteSize> k_paletteGreen;
extern const std::array<int, k_paletteSize> k_paletteBlue;

/// The palette repeats; a negative number counts as unsigned, in 64 bits. Floats too run to 255, and alpha is opaque.
glm::ivec3 GetPaletteColorInt(int number);
glm::ivec4 GetPaletteColorIntRGBA(int number);
glm::vec3 GetPaletteColor(int number);
glm::vec4 GetPaletteColorRGBA(int number);
/// As "rrggbbaa".
std::string GetPaletteColorHex(int number);
