#version 450
// Before the jump passes (u_preProcess 1): seeds the field in image 2 with every voxel of the smoothed tile in image 1
// that lies below u_threshold, the background. After them (u_preProcess 0): writes the distance to the nearest seed
// into image 1: 0 in the background, inside objects 128 plus twice the distance in the smallest voxel's units, at
// most 255. So even a voxel between two background voxels reads above 127, and a convex object peaks once.

#include "CountingField.glsl"

layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;

layout(binding = 1, r8) uniform image3D u_smoothed;
layout(binding = 2, rgba8) uniform image3D u_field;

uniform ivec3 u_resultSize;
uniform float u_threshold;
uniform vec3 u_voxelSize;
uniform int u_preProcess;

const float k_stepsPerVoxel = 2.0;

void main()
{
    ivec3 cell = ivec3(gl_GlobalInvocationID);
    if (any(greaterThanEqual(cell, u_resultSize)))
        return;

    if (u_preProcess != 0)
    {
        bool isBackground = imageLoad(u_smoothed, cell).r < u_threshold;
        imageStore(u_field, cell, EncodeSeed(Seed(isBackground, cell)));
        return;
    }

    Seed seed = DecodeSeed(imageLoad(u_field, cell));
    float value = 0.0;
    if (!seed.known || seed.voxel != cell)
    {
        float unit = min(u_voxelSize.x, min(u_voxelSize.y, u_voxelSize.z));
        float steps = round(k_stepsPerVoxel * SeedDistance(cell, seed, u_voxelSize) / unit);
        value = 128.0 + min(steps, 127.0);
    }
    imageStore(u_smoothed, cell, vec4(value / 255.0));
}
