#pragma once

#include "foundation/records/fwd.h"

#include <glm/vec3.hpp>

#include <map>
#include <string>

namespace Records
{
/// One object followed through time, named after the colour it is drawn in.
struct Trace
{
    /// By frame.
    using PointMap = std::map<unsigned int, glm::vec3>;

    std::string name;
    PointMap pointMap;

    void Serialise(ZRSerialisation::Serialiser& s);
};
} // namespace Records
