#pragma once

#include <glm/vec3.hpp>

#include <optional>
#include <string>
#include <string_view>

/// The seven coloured series that points belong to, and the eraser that follows them in the tools' menus.
namespace PointSeries
{
constexpr int k_count = 7;
constexpr int k_eraser = 7;

/// "Error" for an id that is neither a series nor the eraser.
const std::string& GetName(int id);
/// 0 to 255; black for an id that is no series.
glm::ivec3 GetColor(int id);

std::optional<int> FindByName(std::string_view name);
/// Spoken words are the names in lower case.
std::optional<int> FindByWord(std::string_view word);

/// A field of a file: a number or a name. Throws `CoordinateTable::FormatError` for anything else.
int Parse(std::string_view field);
} // namespace PointSeries
