#pragma once

#include <glm/vec3.hpp>

#include <string>

/// What the coordinate reader shows on the controller's screen, apart from the hands that it reads.
namespace CoordinateTexts
{
enum class Frame
{
    World,  ///< Room coordinates, in metres.
    Object, ///< The current volume's own coordinates, in its unit.
};

/// "World" or "Object".
const char* GetFrameName(Frame frame);
/// The other one.
Frame Toggle(Frame frame);

/// The first line: the frame and the unit, highlighted.
std::string FormatHeading(Frame frame, const std::string& unit);
/// Three lines, x, y and z, with two decimals each.
std::string FormatCoordinates(glm::vec3 coordinates);
} // namespace CoordinateTexts
