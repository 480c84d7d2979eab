#pragma once

#include "foundation/records/drawingnode.h"

#include <span>

/// The arithmetic of the drawing tool, apart from the hands and the drawing that use it. Positions and lengths are in
/// the project's coordinates.
namespace StrokeRules
{
/// The seven colours that a stroke can have; the drawing's palette has the eraser after them.
inline constexpr int k_strokeColorCount = 7;
inline constexpr int k_sizeSteps = 20;

/// Whether the tip is far enough from the last node for the next: more than one unit.
bool IsNextNode(const glm::vec3& last, const glm::vec3& tip);
/// Whether any node of the stroke lies nearer to the tip than `reach`.
bool Touches(std::span<const Records::DrawingNode> stroke, const glm::vec3& tip, float reach);
/// The colour `step` places on, over the seven stroke colours: the eraser is never reached.
int CycleColor(int color, int step);
/// The brush's world size at a step of the size dial.
float GetBrushSize(int step);
} // namespace StrokeRules
