#version 450
// Edits the dense mask volume, which spans the region of interest.

#include "DVR/Edit.glsl"

// The labels that clearing and merging have taken away, for undo.
layout(binding = 1, r16ui) uniform uimage3D u_removed;

uniform mat4 u_roiTransform;

// Mask ids. (a, b, 0) merges b into a; (b, a, 1) undoes that, or with a = 0 the clearing of b.
uniform uvec3 u_idPair;

vec3 VoxelExtent()
{
    return abs(mat3(u_roiTransform) * (1.0 / imageSize(u_labels))) / u_scale;
}

// An id is kept only if none is yet, so that a chain of merges unwinds to the first.
void Remember(uint label)
{
    uint removed = imageLoad(u_removed, Voxel()).r;
    imageStore(u_removed, Voxel(), uvec4(u_overlap ? removed | label : removed == 0u ? label : removed));
}

uint Undone(uint label, uint restored, uint mergedInto)
{
    uint removed = imageLoad(u_removed, Voxel()).r;
    if (!Holds(removed, restored))
        return label;
    imageStore(u_removed, Voxel(), uvec4(Without(removed, restored)));
    return With(Without(label, mergedInto & ~removed), restored);
}

void main()
{
    uint label = imageLoad(u_labels, Voxel()).r;
    vec3 inVolume = (u_roiTransform * vec4(VoxelCentre(), 1)).xyz;
    uint a = LabelOf(u_idPair.x);
    uint b = LabelOf(u_idPair.y);

    uint edited = label;
    if (u_clear)
    {
        if (Holds(label, u_maskID))
            Remember(u_maskID);
        edited = Without(label, u_maskID);
    }
    else if (u_idPair.z == 1u)
        edited = Undone(label, a, b);
    else if (b != 0u)
    {
        if (a != b && Holds(label, b))
            Remember(label & (u_overlap ? a | b : b));
        edited = Merged(label, b, a);
    }
    else if (u_probe)
        CountForProbe(label, VolumeToObject(inVolume));
    else
        edited = Painted(label, inVolume);

    if (edited != label)
        imageStore(u_labels, Voxel(), uvec4(edited));
}
