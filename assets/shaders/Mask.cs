#version 450
// Sets the data of the block u_voxels against the masks, one voxel to an invocation. With u_cullPaint it trims a mask
// to the visible voxels; otherwise it writes what marching cubes is to enclose.

layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;

#define Channels float
#include "DVR/Display.glsl"
#include "DVR/Labels.glsl"

layout(binding = 1, r8) writeonly uniform image3D u_insideImage; // One texel for each byte of the block.
layout(binding = 2, r16) writeonly uniform image3D u_labelImage;

uniform sampler3D u_voxels;
uniform ivec3 u_rasterSize;

uniform bool u_cullPaint;
uniform int u_cullValue;
uniform bool u_overlapMask;
uniform vec4 u_nativeThresholdLow;
uniform vec4 u_nativeThresholdHigh;

uniform bool u_splitByID;     // Write labels, and not only inside or outside.
uniform bool u_cullOnly;      // The data values themselves are the labels.
uniform float u_positiveMask; // 1: only masked voxels are inside.
uniform ivec3 u_rangeMin;     // The voxels to keep; -1 is no limit.
uniform ivec3 u_rangeMax;
uniform int u_channel;
uniform int u_channelCount;
uniform int u_bpChn;
uniform vec2 u_nativeThreshold;

uniform bool u_useColorMap; // What the palette makes transparent is outside.
layout(binding = 5) uniform sampler2D u_colormap;
uniform float u_intensity;
uniform float u_contrast;
uniform vec2 u_threshold;
uniform vec2 u_window;

void StoreLabel(ivec3 voxel, uint label)
{
    imageStore(u_labelImage, voxel, vec4(label / 65535.0));
}

// The mask has a resolution of its own, so a voxel answers for all mask voxels whose centres it contains.
void Cull(ivec3 voxel, vec4 data)
{
    vec4 within = step(u_nativeThresholdLow - k_tolerance, data) * step(data, u_nativeThresholdHigh + k_tolerance);
    if (dot(within, data) > 0)
        return;

    vec3 maskSize = textureSize(u_mask, 0);
    ivec3 first = ivec3(clamp(ceil(BlockToMask(vec3(voxel) / u_rasterSize) * maskSize - 0.5), vec3(0), maskSize));
    ivec3 end = ivec3(clamp(ceil(BlockToMask(vec3(voxel + 1) / u_rasterSize) * maskSize - 0.5), vec3(0), maskSize));
    ivec3 size = end - first;
    for (int i = 0; i < size.x * size.y * size.z; ++i)
    {
        ivec3 maskVoxel = first + ivec3(i % size.x, i / size.x % size.y, i / (size.x * size.y));
        uint label = ToLabel(texelFetch(u_mask, maskVoxel, 0).r);
        uint culled = uint(u_cullValue);
        StoreLabel(maskVoxel, u_overlapMask ? label & ~culled : label == culled ? 0u : label);
    }
}

bool IsInRange(ivec3 voxel)
{
    ivec3 last = mix(u_rangeMax, u_rasterSize, lessThan(u_rangeMax, ivec3(0)));
    return all(greaterThanEqual(voxel, u_rangeMin)) && all(lessThanEqual(voxel, last));
}

bool IsSolid(float data)
{
    Display display = Display(u_intensity, u_contrast, u_threshold.x, u_threshold.y, u_window.x, u_window.y);
    bool transparent = u_useColorMap && PaletteColor(u_colormap, DisplayValue(display, data)).a == 0;
    return !transparent && data > 0 && data >= u_nativeThreshold.x - k_tolerance &&
           data <= u_nativeThreshold.y + k_tolerance;
}

// The raster has one voxel more than its block along each axis, to close the gap to the next.
uint MeshLabel(ivec3 voxel, float data)
{
    vec3 centre = vec3(voxel) + 0.5;
    if (!IsInRange(voxel) || !InUnitCube(BlockToRegion(centre / u_rasterSize)) || !IsSolid(data))
        return 0u;

    // Widening 8-bit data to 16 shifts it, where a texture would multiply by 257.
    bool isOneByte = u_bpChn == 1;
    if (u_cullOnly)
        return isOneByte ? uint(round(data * 255)) << 8 : ToLabel(data);
    if (u_positiveMask < 0.5)
        return 1u;
    return LabelAt(centre / (u_maskType > 0.5 ? u_rasterSize - 1 : u_rasterSize));
}

void main()
{
    ivec3 voxel = ivec3(gl_GlobalInvocationID);
    if (any(greaterThanEqual(voxel, u_rasterSize)))
        return;

    vec4 data = clamp(texelFetch(u_voxels, voxel, 0), 0, 1);
    if (u_cullPaint)
        Cull(voxel, data);
    else if (u_splitByID)
        StoreLabel(voxel, MeshLabel(voxel, data[u_channel]));
    else
    {
        int byteInRow = (voxel.x * u_channelCount + u_channel) * u_bpChn;
        imageStore(u_insideImage, ivec3(byteInRow, voxel.yz), vec4(MeshLabel(voxel, data[u_channel]) != 0u));
    }
}
