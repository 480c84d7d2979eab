#version 450
// Adds each voxel to the ray that passes nearest, in every interval of that ray which it covers. An interval has three
// counters: the sum of display values, the visible voxels, and all voxels.

#include "DVR/Measure.glsl"

layout(std430, binding = 1) buffer Counters { uint b_counters[]; };

uniform mat4 u_boxITransform; // From object coordinates into the box from -1 to 1. Rays run down its y axis.
uniform vec3 u_objectDimensions;
uniform vec2 u_planeRes;
uniform ivec2 u_rows; // The rows of rays that the buffer holds, the last excluded.
uniform int u_disIntervalCount;
uniform vec4 u_weights;     // Of the channels.
uniform uint u_voxelWeight; // Coarse voxels count for more.
uniform float u_valueScale; // What a display value of 1 adds to a sum.

void main()
{
    vec3 inObject = (BlockToVolume(VoxelCentre()) - 0.5) * u_objectDimensions;
    vec3 inBox = (u_boxITransform * vec4(inObject, 1)).xyz;
    ivec2 ray = ivec2(floor((inBox.xz * 0.5 + 0.5) * u_planeRes));
    if (!IsInRegion() || ray.x < 0 || ray.x >= u_planeRes.x || ray.y < u_rows.x || ray.y >= u_rows.y)
        return;

    vec3 voxelExtent = (u_bbMax - u_bbMin) * u_objectDimensions / textureSize(u_voxels, 0);
    float height = length(transpose(mat3(u_boxITransform))[1] * voxelExtent);
    vec2 covered = (0.5 - 0.5 * (inBox.y + vec2(0.5, -0.5) * height)) * u_disIntervalCount;
    int first = int(round(covered.x));
    int end = min(max(int(round(covered.y)), first + 1), u_disIntervalCount);

    float value = dot(VoxelDisplayValue(), u_weights);
    uint visible = IsVisible(value) ? u_voxelWeight : 0u;
    uint profile = ((ray.y - u_rows.x) * int(u_planeRes.x) + ray.x) * u_disIntervalCount;
    for (int interval = max(first, 0); interval < end; ++interval)
    {
        uint counters = 3u * (profile + interval);
        atomicAdd(b_counters[counters], uint(max(round(value * u_valueScale), 1)) * visible);
        atomicAdd(b_counters[counters + 1u], visible);
        atomicAdd(b_counters[counters + 2u], u_voxelWeight);
    }
}
