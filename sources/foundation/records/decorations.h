#pragma once

#include "foundation/records/fwd.h"

#include <glm/glm.hpp>

namespace Records
{
/// Stored in 88 bytes, without `isSelected`. Colours run from 0 to 255.
struct Arrow
{
    glm::vec4 a{0.f};                    ///< The tip.
    glm::vec4 b{0.f};                    ///< The tail.
    glm::vec2 threshold_along{0.f, 1.f}; ///< The stretch of a to b along which it can be selected.
    glm::ivec4 color{0};
    glm::ivec4 alternativeColor{255}; ///< While selected.
    float length = 0.f;
    float aRadius = 0.001f;
    float bRadius = 0.f;
    bool isSelected = false;
    int id = 0;

    bool operator==(const Arrow&) const = default;
    void Serialise(ZRSerialisation::Serialiser& s);
};

/// Stored in 72 bytes, without `isSelected`.
struct Box
{
    glm::vec4 min{0.f};
    glm::vec4 max{0.f};
    glm::ivec4 color{0};
    glm::ivec4 alternativeColor{255}; ///< While selected.
    float edgeRadius = 0.f;
    bool isSelected = false;
    int id = 0;

    bool operator==(const Box&) const = default;
    void Serialise(ZRSerialisation::Serialiser& s);
};
} // namespace Records
