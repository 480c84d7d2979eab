/*
 * Compares the tools in two hands with the one or two asked for.
 */
#include "foundation/learningmodules/toolmatch.h"

bool HoldsAskedTools(std::string_view first, std::string_view second, std::string_view rightTool,
                     std::string_view leftTool)
{
    const auto holds = [&](std::string_view hand, std::string_view otherHand) {
        // An empty second leaves the other hand free.
        return first == hand && (second.empty() || second == otherHand);
    };
    return holds(rightTool, leftTool) || holds(leftTool, rightTool);
}
