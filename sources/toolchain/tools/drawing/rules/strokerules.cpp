/*
 * Decides when a stroke gets a node or is touched, and turns steps into colours and brush sizes,
 * keeping no state.
 */
#include "toolchain/tools/drawing/rules/strokerules.h"

#include <glm/gtx/norm.hpp>

#include <algorithm>

namespace
{
constexpr float k_nodeSpacing = 1.0f;
constexpr float k_sizePerStep = 0.005f;
} // namespace

bool StrokeRules::IsNextNode(const glm::vec3& last, const glm::vec3& tip)
{
    return glm::distance2(last, tip) > k_nodeSpacing * k_nodeSpacing;
}

bool StrokeRules::Touches(std::span<const Records::DrawingNode> stroke, const glm::vec3& tip, float reach)
{
    const float reach2 = reach * reach;
    return std::ranges::any_of(
        stroke, [&](const Records::DrawingNode& node) { return glm::distance2(node.position, tip) < reach2; });
}

int StrokeRules::CycleColor(int color, int step)
{
    // The remainder keeps the sign: from colour 0 a step of -1 gives -1, which becomes 6.
    const int next = (color + step) % k_strokeColorCount;
    return next < 0 ? next + k_strokeColorCount : next;
}

// Step 3 gives 0.02; steps outside 0 to 19 are held to 0.005 and 0.1.
float StrokeRules::GetBrushSize(int step) { return float(std::clamp(step, 0, k_sizeSteps - 1) + 1) * k_sizePerStep; }
