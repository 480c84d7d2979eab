/*
 * Works out how the blocks of one octree level lie against each other and against the region to be
 * meshed. Boxes are halved to descend the tree, and node numbers alone lead to a block's upper
 * neighbours, whose first voxel layers fill the padding that NeighbourSlab lays out.
 */
#include "foundation/meshset/marchingcubes/octreeblocks.h"

#include "zrframework/zrassert.h"

#include <algorithm>

namespace MarchingCubes
{
namespace
{
constexpr int k_childCount = 8;

/// The neighbour across the child bits `bits`, or -1.
int NeighbourAcross(int node, int bits)
{
    // The root has no neighbours, so a search that climbs this far has left the volume.
    if (node <= 0)
        return -1;
    const int child = (node - 1) % k_childCount;
    const int parent = (node - 1) / k_childCount;
    const int inherited = child & bits;
    if (inherited == 0)
        return node + bits;

    const int parentNeighbour = NeighbourAcross(parent, inherited);
    if (parentNeighbour < 0)
        return -1;
    // On inherited axes the neighbour lies in the lower half, on the other moved axes in the
    // upper. Node 10 is child 1 of node 1; across x the parent's neighbour is 2, giving 2 * 8 + 1
    // = 17.
    return parentNeighbour * k_childCount + 1 + ((child & ~inherited) | (bits & ~inherited));
}
} // namespace

MeshBox OctreeChildBox(const MeshBox& box, int k)
{
    if (k < 0 || k >= k_childCount)
    {
        QZASSERT(false);
        return box;
    }

    const glm::vec3 middle = box.GetCentre();
    MeshBox child = box;
    for (int axis = 0; axis < 3; ++axis)
        (k >> axis & 1 ? child.min : child.max)[axis] = middle[axis];
    return child;
}

bool BoxesOverlap(const MeshBox& a, const MeshBox& b)
{
    return glm::all(glm::lessThan(a.min, b.max)) && glm::all(glm::greaterThan(a.max, b.min));
}

RegionInBlock RoiInBlock(const MeshBox& region, const MeshBox& block, float blockSize, bool watertight)
{
    RegionInBlock result;
    for (int axis = 0; axis < 3 && watertight; ++axis)
    {
        // Both ends count, so a face exactly between two blocks cuts both.
        const auto isWithin = [&](float face) { return block.min[axis] <= face && face <= block.max[axis]; };
        result.cutSides[axis] = isWithin(region.min[axis]);
        result.cutSides[3 + axis] = isWithin(region.max[axis]);
    }
    result.box.min = glm::clamp((region.min - block.min) / blockSize, 0.0f, 1.0f);
    result.box.max = glm::clamp((region.max - block.min) / blockSize, 0.0f, 1.0f);
    return result;
}

Slab NeighbourSlab(glm::ivec3 blockSize, int direction)
{
    if (direction < 0 || direction >= DirectionCount)
        return {blockSize, blockSize};

    // Along each axis of the direction one voxel layer at the block's far side, along the others the whole block.
    Slab slab{blockSize, glm::ivec3(0)};
    for (int axis = 0; axis < 3; ++axis)
    {
        if (k_directionBits[direction] >> axis & 1)
        {
            slab.size[axis] = 1;
            slab.position[axis] = blockSize[axis];
        }
    }
    return slab;
}

int OctreeNeighbour(int node, int direction)
{
    if (direction < 0 || direction >= DirectionCount)
        return -1;
    return NeighbourAcross(node, k_directionBits[direction]);
}
} // namespace MarchingCubes
