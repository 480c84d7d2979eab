#version 430
// The brush that marks a mesh's vertices for removal, and takes the marks off again.

layout(local_size_x = 64) in;

layout(binding = 2) uniform atomic_uint u_paintedCount;
layout(std430, binding = 3) buffer Vertices
{
    uint words[];
};

uniform uint u_vertexCount;
uniform uint u_stride;
uniform vec4 u_stroke; // Centre and radius.
uniform uint u_hide;   // Whether the brush paints or wipes.
uniform uint u_reset;  // Wipes everywhere.

const uint k_normalWord = 3u;
const uint k_paintedBit = 0x80000000u;

void main()
{
    uint group = (gl_WorkGroupID.z * gl_NumWorkGroups.y + gl_WorkGroupID.y) * gl_NumWorkGroups.x + gl_WorkGroupID.x;
    uint vertex = group * gl_WorkGroupSize.x + gl_LocalInvocationID.x;
    if (vertex >= u_vertexCount)
        return;

    uint first = vertex * u_stride;
    vec3 position = uintBitsToFloat(uvec3(words[first], words[first + 1u], words[first + 2u]));
    bool isReached = u_reset != 0u || distance(position, u_stroke.xyz) < abs(u_stroke.w);
    bool isPainted = (words[first + k_normalWord] & k_paintedBit) != 0u;
    if (!isReached || isPainted == (u_hide != 0u))
        return;

    words[first + k_normalWord] ^= k_paintedBit;
    if (isPainted)
        atomicCounterDecrement(u_paintedCount);
    else
        atomicCounterIncrement(u_paintedCount);
}
