#pragma once

#include "foundation/records/fwd.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace Records
{
enum class NodeCommand : int32_t
{
    None,
    AddPoint,
    Erase, ///< The sender's strokes near the node.
    Clear  ///< All the sender's strokes.
};

enum class BrushType : int32_t
{
    Plane,
    Cube
};

/// One point of a free-hand drawing, or a command to the drawing. Stored in 50 bytes.
struct DrawingNode
{
    glm::vec3 position{0.f};
    glm::vec3 normal{0.f}; ///< The brush's orientation; not normalised.
    glm::vec3 color{0.f};  ///< 0 to 255.
    float size = 0.f;      ///< Of the brush, or the eraser's radius.
    uint16_t strokeId = 0; ///< 65535 in eraser nodes.
    NodeCommand command = NodeCommand::None;
    BrushType brushType = BrushType::Plane;

    bool operator==(const DrawingNode&) const = default;
    void Serialise(ZRSerialisation::Serialiser& s);
};
} // namespace Records
