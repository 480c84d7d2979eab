#pragma once

#include "foundation/swcmanager/skeleton/skeletongraph.h"

#include <cstdint>
#include <map>

/// Where a node of the contracted skeleton hangs: the first node on its way to its root, and its neighbour on that way.
/// Both are -1 for a root.
struct ContractedLink
{
    int64_t parentVertex = -1;
    int64_t parentNode = -1;
};

/// The skeleton contracted to its nodes: the roots and every vertex whose degree is not 2, by id. A root is a vertex
/// that is no edge's child, or the first vertex of a component that has none. Each vertex is reached once, so a loop
/// is cut where the breadth-first walk from the root meets itself.
std::map<int64_t, ContractedLink> ContractSkeleton(const SkeletonGraph& skeleton);
