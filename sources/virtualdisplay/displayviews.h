#pragma once

#include <glm/vec2.hpp>

#include <limits>

/// The surfaces of a `VirtualDisplay`. The right hand is the first controller, and pointer 0.
namespace DisplayView
{
enum Index : int
{
    Main,
    Toolbar,
    ToolMenu,
    Wrist,
    LeftRadial,
    RightRadial,
    RemoteLeftRadial, ///< Of other users' radial menus only the section markers are shown.
    RemoteRightRadial,
    Count
};
} // namespace DisplayView

/// Where a ray meets a view.
struct MenuViewIntersection
{
    static constexpr float k_miss = std::numeric_limits<float>::lowest();

    float distance = 0;              ///< In lengths of the ray's direction. Only a positive one is a hit.
    glm::vec2 normalizedPosition{0}; ///< From -1 to 1, rightwards and upwards.
    int view = 0;
    int id = 0; ///< The hand.
};
