#version 450
// For each block, u_resolution bins of each channel; and from u_offset on, its voxels that are empty in channel 0.

#include "DVR/Measure.glsl"

layout(std430, binding = 4) buffer Counters { uint b_counters[]; };

uniform int u_channelCount;
uniform int u_resolution;
uniform float u_topBin; // The bin of the value 1. With 255 of 65,536 bins, 8-bit data falls into its own values.
uniform uint u_offset;

void main()
{
    if (!IsMeasured())
        return;

    vec4 value = VoxelDisplayValue();
    ivec4 bins = ivec4(round(value * u_topBin));
    for (int channel = 0; channel < u_channelCount; ++channel)
        atomicAdd(b_counters[(u_listItem * u_channelCount + channel) * u_resolution + bins[channel]], 1u);
    if (!IsVisible(value[0]))
        atomicAdd(b_counters[u_offset + u_listItem], 1u);
}
