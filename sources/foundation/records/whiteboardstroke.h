#pragma once

#include "foundation/records/fwd.h"

#include <glm/glm.hpp>

/// One segment on the tablet's whiteboard, in its pixels. Stored in 36 bytes.
struct WhiteboardStroke
{
    glm::ivec2 point1{0};
    glm::ivec2 point2{0};
    glm::ivec4 color{0}; ///< 0 to 255.
    float radius = 1.f;

    bool operator==(const WhiteboardStroke&) const = default;
    void Serialise(ZRSerialisation::Serialiser& s);
};
