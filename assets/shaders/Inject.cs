#version 450
// Marks the mask voxel under each counting point. The points fill the rows of a grid of 512 x 512 x 512.

layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;

layout(binding = 2, r16ui) uniform writeonly uimage3D u_labels;

// An array of vec3 would be padded to 16 bytes a point.
layout(std430, binding = 3) readonly buffer Points
{
    float coordinates[];
};

uniform uint u_pointCount;
uniform mat4 u_iTransform; // To mask voxels.

void main()
{
    uvec3 cell = gl_GlobalInvocationID;
    uint index = cell.x + 512u * (cell.y + 512u * cell.z);
    if (index >= u_pointCount)
        return;

    vec4 point = vec4(coordinates[3u * index], coordinates[3u * index + 1u], coordinates[3u * index + 2u], 1);
    ivec3 voxel = ivec3(floor((u_iTransform * point).xyz));
    imageStore(u_labels, clamp(voxel, ivec3(0), imageSize(u_labels) - 1), uvec4(1));
}
