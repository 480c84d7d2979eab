#version 450
// Edits one block of the mask octree, whose data is u_voxels, or rebuilds it from its children.

#include "DVR/Edit.glsl"

// The region of interest, in fractions of the volume.
uniform vec3 u_roibbMin;
uniform vec3 u_roibbMax;

uniform uvec2 u_idPair; // Mask ids: y is merged into x.

uniform uint u_sampleMode; // 1: rebuild.
uniform uint u_bitMask;    // The children that have changed.
uniform int u_treeK;
uniform sampler3D u_mask0, u_mask1, u_mask2, u_mask3, u_mask4, u_mask5, u_mask6, u_mask7;

vec3 VoxelExtent()
{
    return (u_bbMax - u_bbMin) / imageSize(u_labels) / u_scale;
}

uint ChildLabel(int child, ivec3 voxel)
{
    vec4 low = vec4(texelFetch(u_mask0, voxel, 0).r, texelFetch(u_mask1, voxel, 0).r, texelFetch(u_mask2, voxel, 0).r,
                    texelFetch(u_mask3, voxel, 0).r);
    vec4 high = vec4(texelFetch(u_mask4, voxel, 0).r, texelFetch(u_mask5, voxel, 0).r, texelFetch(u_mask6, voxel, 0).r,
                     texelFetch(u_mask7, voxel, 0).r);
    return uint(round((child < 4 ? low : high)[child & 3] * 65535));
}

// Any label beats none, so that a thin mask stays visible from afar.
uint Rebuilt(uint label)
{
    ivec3 split = ivec3(2, 2, u_treeK == 8 ? 2 : 1);
    ivec3 octant = Voxel() * split / imageSize(u_labels);
    int child = octant.x + 2 * octant.y + 4 * octant.z;
    if ((u_bitMask & (1u << child)) == 0u)
        return label;

    ivec3 corner = Voxel() * split % imageSize(u_labels);
    uint combined = 0u;
    for (int i = 0; i < u_treeK; ++i)
    {
        uint source = ChildLabel(child, corner + ivec3(i & 1, i >> 1 & 1, i >> 2));
        combined = u_overlap ? combined | source : max(combined, source);
    }
    return combined;
}

void main()
{
    uint label = imageLoad(u_labels, Voxel()).r;
    vec3 inVolume = mix(u_bbMin, u_bbMax, VoxelCentre());

    uint edited = label;
    if (u_sampleMode == 1u)
        edited = Rebuilt(label);
    else if (u_clear)
        edited = Without(label, u_maskID);
    else if (u_idPair.y != 0u)
        edited = Merged(label, LabelOf(u_idPair.y), LabelOf(u_idPair.x));
    else if (u_probe)
        CountForProbe(label, VolumeToObject(inVolume));
    else if (inVolume == clamp(inVolume, u_roibbMin, u_roibbMax))
        edited = Painted(label, inVolume);

    if (edited != label)
        imageStore(u_labels, Voxel(), uvec4(edited));
}
