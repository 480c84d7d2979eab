#version 450
// Grows the masks of the dense volume by one voxel, from image 1 into its copy in image 0, wherever the block
// u_voxels has data between the thresholds. Without u_dilate it copies image 0 to image 1.

layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;

layout(binding = 0, r16ui) uniform uimage3D u_image0;
layout(binding = 1, r16ui) uniform uimage3D u_image1;
layout(std430, binding = 4) buffer Counts { uint b_counts[]; }; // The voxels of each mask id.

uniform bool u_dilate;
uniform ivec3 u_firstVoxel; // Growth is dispatched over the block only.
uniform ivec3 u_maxCoords;
uniform int u_dirLock; // The axis along which nothing grows; 3 for none.
uniform bool u_overlap;
uniform uint u_maskID; // The one label that grows; 0 for all.
uniform bool u_hasCountLimit;
uniform uint u_countLimit;

uniform mat4 u_roiTransform;
uniform vec3 u_bbMin; // The block, in fractions of the volume.
uniform vec3 u_bbMax;
uniform sampler3D u_voxels;
uniform int u_channel;
uniform vec2 u_thresholds;

bool IsFertile(ivec3 voxel)
{
    const float k_tolerance = 0.5 / 65535;
    vec3 inVolume = (u_roiTransform * vec4((vec3(voxel) + 0.5) / (u_maxCoords + 1), 1)).xyz;
    float data = clamp(textureLod(u_voxels, (inVolume - u_bbMin) / (u_bbMax - u_bbMin), 0)[u_channel], 0, 1);
    return all(greaterThanEqual(inVolume, u_bbMin)) && all(lessThan(inVolume, u_bbMax)) &&
           data >= u_thresholds.x - k_tolerance && data <= u_thresholds.y + k_tolerance;
}

uint NeighbouringLabels(ivec3 voxel)
{
    uint found = 0u;
    for (int side = 0; side < 6; ++side)
    {
        ivec3 neighbour = voxel;
        neighbour[side / 2] += side / 2 == u_dirLock ? 0 : side % 2 * 2 - 1;
        uint label = imageLoad(u_image1, clamp(neighbour, ivec3(0), u_maxCoords)).r;
        if (u_overlap)
            found |= u_maskID == 0u ? label : label & u_maskID;
        else if (u_maskID == 0u || label == u_maskID)
            found = max(found, label);
    }
    return found;
}

bool ClaimVoxel(uint id)
{
    return !u_hasCountLimit || atomicAdd(b_counts[id], 1u) < u_countLimit;
}

uint Grown(uint label, uint neighbours)
{
    if (!u_overlap)
        return label == 0u && neighbours != 0u && ClaimVoxel(neighbours) ? neighbours : label;
    for (uint bits = neighbours & ~label; bits != 0u; bits &= bits - 1u)
    {
        if (ClaimVoxel(findLSB(bits) + 1))
            label |= 1u << findLSB(bits);
    }
    return label;
}

void main()
{
    ivec3 voxel = ivec3(gl_GlobalInvocationID) + (u_dilate ? u_firstVoxel : ivec3(0));
    if (!u_dilate)
        imageStore(u_image1, voxel, imageLoad(u_image0, voxel));
    else if (voxel == min(voxel, u_maxCoords) && IsFertile(voxel))
        imageStore(u_image0, voxel, uvec4(Grown(imageLoad(u_image1, voxel).r, NeighbouringLabels(voxel))));
}
