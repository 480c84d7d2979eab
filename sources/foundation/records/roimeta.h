#pragma once

#include "foundation/records/fwd.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <utility>

namespace Records
{
/// A stored region of interest. Its mask holds one id a voxel if `id` is positive, and one bit a mask if negative.
struct RoiMeta
{
    /// The lower and the upper corner.
    using aabbf = std::pair<glm::vec3, glm::vec3>;

    int32_t id = 0;
    aabbf bb{glm::vec3(0), glm::vec3(0)};

    /// The bytes of a stored one.
    static int size() { return sizeof id + 2 * sizeof(glm::vec3); }

    void Serialise(ZRSerialisation::Serialiser& s);
};
} // namespace Records
