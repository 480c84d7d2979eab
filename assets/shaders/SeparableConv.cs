#version 450
// Smooths a tile of one channel of a block, along x in pass 0, y in pass 1 and z in pass 2, with a Gaussian whose
// width is u_kernelSize on that axis. Pass 0 reads the block's texture from voxel u_min on and takes intensities below
// u_threshold as background; the others read the previous pass's result. Nothing outside u_inputSize is read: the
// weights of the voxels there are left out.

layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;

layout(binding = 1, r8) uniform writeonly image3D u_result;

uniform sampler3D u_voxels;
uniform ivec3 u_kernelSize;
uniform ivec3 u_resultSize;
uniform ivec3 u_inputSize;
uniform ivec3 u_min;
uniform int u_channel;
uniform int u_pass;
uniform float u_threshold;

float Intensity(ivec3 voxel)
{
    vec4 texel = texelFetch(u_voxels, voxel, 0);
    float value = u_pass == 0 ? texel[clamp(u_channel, 0, 3)] : texel.r;
    return value >= u_threshold ? value : 0.0;
}

void main()
{
    ivec3 cell = ivec3(gl_GlobalInvocationID);
    if (any(greaterThanEqual(cell, u_resultSize)))
        return;

    int axis = clamp(u_pass, 0, 2);
    int halfWidth = u_kernelSize[axis] / 2;
    float sigma = max(float(u_kernelSize[axis]) * 0.25, 0.5);
    ivec3 step = ivec3(0);
    step[axis] = 1;

    float sum = 0.0;
    float weights = 0.0;
    for (int k = -halfWidth; k <= halfWidth; ++k)
    {
        ivec3 voxel = u_min + cell + k * step;
        if (any(lessThan(voxel, ivec3(0))) || any(greaterThanEqual(voxel, u_inputSize)))
            continue;
        float weight = exp(-float(k * k) / (2.0 * sigma * sigma));
        sum += weight * Intensity(voxel);
        weights += weight;
    }
    imageStore(u_result, cell, vec4(weights > 0.0 ? sum / weights : 0.0));
}
