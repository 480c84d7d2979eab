#pragma once

#include "foundation/records/fwd.h"

#include <glm/glm.hpp>

#include <map>
#include <memory>

class InteractiveObject;
class InteractivePoint;
using InteractiveObjectPtr = std::shared_ptr<InteractiveObject>;
using InteractivePointPtr = std::shared_ptr<InteractivePoint>;

namespace Records
{
/// One object tracked through time. Only the colour and the positions are stored.
struct OnionPointSeries
{
    OnionPointSeries() = default;
    /// Sets the handle's hit radius to 0. It needs the scene, so it is defined with `OnionTrackingManager`.
    OnionPointSeries(int frame, glm::vec3 position, glm::ivec3 color, InteractivePointPtr handle);

    std::map<int, glm::vec3> m_framePositions;
    InteractiveObjectPtr m_grabHandle;
    glm::ivec3 m_color{0};           ///< 0 to 255.
    bool m_isGrabHandleDirty = true; ///< The handle has yet to be moved to the series' position.

    void Serialise(ZRSerialisation::Serialiser& s);
};
} // namespace Records
