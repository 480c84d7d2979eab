// What the two mask editors share. One invocation edits one voxel of u_labels.

layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;

layout(binding = 0, r16ui) uniform uimage3D u_labels;
layout(std430, binding = 5) buffer Probe { uint b_probeCounts[]; }; // By mask id.

uniform ivec3 u_firstVoxel; // A stroke is dispatched over its own surroundings only.

uniform bool u_overlap; // Labels are bit sets.
uniform uint u_maskID;  // The label to paint or clear.
uniform bool u_clear;
uniform bool u_probe;
uniform bool u_erase;
uniform bool u_editCurrent; // Erasing spares other masks, and painting does not cover them.

uniform vec3 u_scale; // One over the volume's extent.
uniform vec3 u_position;
uniform float u_radius;
uniform mat4 u_iCubeRotation;    // Its last element is the brush: 0 a sphere, 1 a cube.
uniform float u_flatStrokeScale; // Above 0 the brush is a disc or square of this thickness.

uniform bool u_considerPlanes;
uniform vec4 u_planeList[10];
uniform int u_planeSize;

uniform bool u_paintVisible;
uniform sampler3D u_voxels;
uniform vec3 u_bbMin; // Where that block lies, in fractions of the volume.
uniform vec3 u_bbMax;
uniform vec4 u_nativeThresholdLow;
uniform vec4 u_nativeThresholdHigh;

ivec3 Voxel()
{
    return ivec3(gl_GlobalInvocationID) + u_firstVoxel;
}

// In fractions of the image.
vec3 VoxelCentre()
{
    return (vec3(Voxel()) + 0.5) / imageSize(u_labels);
}

// The volume is centred on the origin of its object coordinates.
vec3 VolumeToObject(vec3 point)
{
    return (point - 0.5) / u_scale;
}

// In object units; each editor knows its own.
vec3 VoxelExtent();

bool IsCutAway(vec3 point)
{
    bool cut = false;
    for (int i = 0; i < u_planeSize; ++i)
        cut = cut || dot(u_planeList[i], vec4(point, 1)) < 0;
    return cut && u_considerPlanes;
}

bool IsUnderBrush(vec3 point)
{
    vec3 offset = point - u_position;
    if (u_flatStrokeScale > 0)
    {
        if (offset.z < -0.5 * u_flatStrokeScale || offset.z >= 0.5 * u_flatStrokeScale)
            return false;
        offset.z = 0;
    }
    if (u_iCubeRotation[3][3] < 0.5)
        return length(offset) <= u_radius;
    return all(lessThanEqual(abs(mat3(u_iCubeRotation) * offset), vec3(u_radius)));
}

// `point` is in fractions of u_voxels. A channel that is not there has both thresholds at 0.
bool IsVisible(vec3 point)
{
    const float k_tolerance = 0.5 / 65535;
    vec4 data = clamp(textureLod(u_voxels, point, 0), 0, 1);
    vec4 within = step(u_nativeThresholdLow - k_tolerance, data) * step(data, u_nativeThresholdHigh + k_tolerance);
    return dot(within, data) > 0;
}

uint LabelOf(uint id)
{
    return !u_overlap ? id : id - 1u < 16u ? 1u << (id - 1u) : 0u;
}

bool Holds(uint label, uint mask)
{
    return u_overlap ? (label & mask) != 0u : label == mask;
}

uint Without(uint label, uint mask)
{
    return u_overlap ? label & ~mask : label == mask ? 0u : label;
}

uint With(uint label, uint mask)
{
    return u_overlap ? label | mask : mask;
}

uint Merged(uint label, uint from, uint into)
{
    return Holds(label, from) ? With(Without(label, from), into) : label;
}

void CountForProbe(uint label, vec3 point)
{
    // A probe finer than the voxels still finds the one it is in.
    vec3 offset = max(abs(point - u_position) - 0.5 * VoxelExtent(), 0);
    if (label == 0u || length(offset) > u_radius)
        return;
    if (!u_overlap)
        atomicAdd(b_probeCounts[label], 1u);
    for (uint bits = u_overlap ? label : 0u; bits != 0u; bits &= bits - 1u)
        atomicAdd(b_probeCounts[findLSB(bits) + 1], 1u);
}

uint Painted(uint label, vec3 inVolume)
{
    vec3 point = VolumeToObject(inVolume);
    vec3 inBlock = (inVolume - u_bbMin) / (u_bbMax - u_bbMin);
    if (inBlock != clamp(inBlock, 0, 1) || !IsUnderBrush(point) || IsCutAway(point))
        return label;
    if (u_erase)
        return u_editCurrent ? Without(label, u_maskID) : 0u;
    if ((u_paintVisible && !IsVisible(inBlock)) || (u_editCurrent && !u_overlap && label != 0u))
        return label;
    return With(label, u_maskID);
}
