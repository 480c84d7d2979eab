#pragma once

#include "foundation/records/fwd.h"

#include <glm/glm.hpp>

namespace Records
{
/// One point of a length measurement. Stored in 20 bytes.
struct Anchor
{
    glm::vec3 position{0.f};
    float segmentLength = 0.f;    ///< From the anchor before.
    float cumulativeLength = 0.f; ///< From the first anchor.

    bool operator==(const Anchor&) const = default;
    void Serialise(ZRSerialisation::Serialiser& s);
};

/// An angle measurement: the vertex and the ends of its arms. Stored in 40 bytes.
struct AngleAnchor
{
    glm::vec3 position{0.f};
    glm::vec3 ref1{0.f};
    glm::vec3 ref2{0.f};
    float angle = 0.f; ///< In degrees.

    bool operator==(const AngleAnchor&) const = default;
    void Serialise(ZRSerialisation::Serialiser& s);
};
} // namespace Records
