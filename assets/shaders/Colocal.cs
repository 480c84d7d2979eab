#version 450
// For each block, the voxels visible in both channels, in the first, and in the second.

#include "DVR/Measure.glsl"

layout(std430, binding = 2) buffer Counters { uint b_counters[]; };

uniform int u_chn1;
uniform int u_chn2;

void main()
{
    if (!IsMeasured())
        return;

    vec4 value = VoxelDisplayValue();
    bool inFirst = IsVisible(value[u_chn1]);
    bool inSecond = IsVisible(value[u_chn2]);
    if (inFirst && inSecond)
        atomicAdd(b_counters[3 * u_listItem], 1u);
    if (inFirst)
        atomicAdd(b_counters[3 * u_listItem + 1], 1u);
    if (inSecond)
        atomicAdd(b_counters[3 * u_listItem + 2], 1u);
}
