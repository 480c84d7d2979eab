#version 450
// One jump pass: each voxel keeps the nearest of its own seed and those of the 26 voxels at u_neighborStride, from
// the field on u_voxels into image 1. Distances are physical, by u_voxelSize.

#include "CountingField.glsl"

layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;

layout(binding = 1, rgba8) uniform writeonly image3D u_next;

uniform sampler3D u_voxels;
uniform ivec3 u_resultSize;
uniform ivec3 u_neighborStride;
uniform vec3 u_voxelSize;

void main()
{
    ivec3 cell = ivec3(gl_GlobalInvocationID);
    if (any(greaterThanEqual(cell, u_resultSize)))
        return;

    Seed best = DecodeSeed(texelFetch(u_voxels, cell, 0));
    float bestDistance = SeedDistance(cell, best, u_voxelSize);
    for (int z = -1; z <= 1; ++z)
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x)
            {
                ivec3 neighbour = cell + ivec3(x, y, z) * u_neighborStride;
                if (any(lessThan(neighbour, ivec3(0))) || any(greaterThanEqual(neighbour, u_resultSize)))
                    continue;
                Seed seed = DecodeSeed(texelFetch(u_voxels, neighbour, 0));
                float distance = SeedDistance(cell, seed, u_voxelSize);
                if (distance < bestDistance)
                {
                    best = seed;
                    bestDistance = distance;
                }
            }
    imageStore(u_next, cell, EncodeSeed(best));
}
