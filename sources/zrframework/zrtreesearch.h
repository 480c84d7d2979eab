#pragma once

namespace ZR
{
/// The first of `node` and its descendants, depth first, for which `matches` holds, or null. A `Node` lists its
/// children through `GetChildCount` and `GetChild`.
template <class Node, class Matches>
Node* FindDepthFirst(Node& node, const Matches& matches)
{
    if (matches(node))
        return &node;
    for (int index = 0; index < node.GetChildCount(); ++index)
        if (Node* found = FindDepthFirst(*node.GetChild(index), matches))
            return found;
    return nullptr;
}
} // namespace ZR
