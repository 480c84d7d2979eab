// What the measuring programs share. One invocation looks at one voxel of the block u_voxels.

layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;

#define Channels vec4
#include "DVR/Display.glsl"
#include "DVR/Labels.glsl"

uniform sampler3D u_voxels;
uniform int u_listItem; // Which of the buffer's sets of counters is this block's.

uniform vec4 u_intensity;
uniform vec4 u_contrast;
uniform vec4 u_threshold_low;
uniform vec4 u_threshold_high;
uniform vec4 u_window_low;
uniform vec4 u_window_high;

uniform bool u_useMask;
uniform uint u_maskID;
uniform bool u_overlapMask;

// In fractions of the block.
vec3 VoxelCentre()
{
    return (vec3(gl_GlobalInvocationID) + 0.5) / textureSize(u_voxels, 0);
}

bool IsInRegion()
{
    return InUnitCube(VoxelCentre()) && InUnitCube(BlockToRegion(VoxelCentre()));
}

// In the region and, if measurements are restricted to a mask, in that.
bool IsMeasured()
{
    uint label = LabelAt(VoxelCentre());
    bool inMask = u_overlapMask ? (label & MaskBit(u_maskID)) != 0u : label == u_maskID;
    return IsInRegion() && (inMask || !u_useMask);
}

vec4 VoxelData()
{
    return texelFetch(u_voxels, ivec3(gl_GlobalInvocationID), 0);
}

vec4 VoxelDisplayValue()
{
    Display display = Display(u_intensity, u_contrast, u_threshold_low, u_threshold_high, u_window_low, u_window_high);
    return DisplayValue(display, VoxelData());
}

bool IsVisible(float displayValue)
{
    return displayValue > k_tolerance;
}
