#pragma once

#include "foundation/records/fwd.h"

#include <glm/glm.hpp>

#include <cstdint>

/// One stroke of mask painting. Stored in 84 bytes.
struct MaskStroke
{
    /// Added to the mask id in `flags`.
    enum Flag : uint32_t
    {
        CurrentMaskOnly = 0x100,
        Erase = 0x200,
        ClearMask = 0x400,
        MaskBlank = 0x1000
    };

    glm::vec3 position{0.f};
    float radius = 0.f;
    uint32_t flags = 0;
    glm::mat4 transform{1.f}; ///< The brush's frame, with the brush type in element [3][3].

    void Serialise(ZRSerialisation::Serialiser& s);
};
