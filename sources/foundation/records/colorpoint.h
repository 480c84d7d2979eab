#pragma once

#include "foundation/records/fwd.h"

#include <glm/glm.hpp>

namespace Records
{
/// A counting point. Stored in 20 bytes.
struct ColorPoint
{
    glm::vec3 position{0.f};
    int color = 0; ///< The series id.
    int uniqueID = 0;

    bool operator==(const ColorPoint&) const = default;
    void Serialise(ZRSerialisation::Serialiser& s);
};
} // namespace Records
