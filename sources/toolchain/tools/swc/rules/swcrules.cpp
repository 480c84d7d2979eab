/*
 * Looks up node types in an ordered list and snaps distances to Sholl radii, without keeping any
 * state.
 */
#include "toolchain/tools/swc/rules/swcrules.h"

#include <algorithm>
#include <cmath>

namespace SWCRules
{
int FirstNodeType(const NodeTypes& types) { return types.empty() ? 0 : types.front().first; }

const std::pair<int, std::string>* NodeTypeAt(const NodeTypes& types, int index)
{
    return index >= 0 && size_t(index) < types.size() ? &types[size_t(index)] : nullptr;
}

int IndexOfNodeType(const NodeTypes& types, int id)
{
    for (size_t i = types.size(); i-- > 0;)
        if (types[i].first == id)
            return int(i);
    return 0;
}

int SnapShollRadius(float distance, int interval)
{
    // The minimum of 1 prevents division by zero. Distance 12.5 at interval 5 rounds 2.5 up to 3,
    // giving 15.
    const float step = float(std::max(interval, 1));
    return int(step * std::round(distance / step));
}
} // namespace SWCRules
