#version 450
// For each block, the voxels of each of the 65,536 mask ids, visible or not. Id 0 counts those in no mask.

#include "DVR/Measure.glsl"

layout(std430, binding = 3) buffer Counters { uint b_counters[]; };

void main()
{
    if (!IsInRegion())
        return;

    uint first = u_listItem * 65536u;
    uint label = LabelAt(VoxelCentre());
    if (!u_overlapMask || label == 0u)
        atomicAdd(b_counters[first + label], 1u);
    for (uint bits = u_overlapMask ? label : 0u; bits != 0u; bits &= bits - 1u)
        atomicAdd(b_counters[first + findLSB(bits) + 1], 1u);
}
