#pragma once

#include "foundation/records/fwd.h"

#include <glm/glm.hpp>

#include <string>

namespace Records
{
struct PlacedLabelInfo
{
    glm::vec3 position{0.f};
    std::string text;  ///< Line breaks are the markup "<n>".
    float scale = 0.f; ///< Relative to the project's transformation.

    bool operator==(const PlacedLabelInfo&) const = default;
    void Serialise(ZRSerialisation::Serialiser& s);
};
} // namespace Records
