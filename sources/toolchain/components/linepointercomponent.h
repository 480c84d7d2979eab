#pragma once

#include "toolchain/toolcomponent.h"

class GeometryRenderer;

/// Draws the ray along which a controller points.
class LinePointerComponent : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    /// For this frame. Without a positive length it has no end in sight. With `share`, a session sees it too.
    void DrawLine(const ControllerPtr& controller, float length, float width, const glm::ivec3& color,
                  bool share) const;
};

/// Adds a line of dashes. Each call moves the dashes of all such lines `speed` centimetres towards their ends, where,
/// with `fade`, they vanish.
void DrawMarchingDashes(GeometryRenderer& geometry, const glm::vec3& from, const glm::vec3& to, float width,
                        const glm::ivec4& color, float speed, bool fade);
