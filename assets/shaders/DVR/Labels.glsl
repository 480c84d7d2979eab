// A mask voxel is a 16-bit label: the id of its mask, or with bit masks bit n - 1 for each mask n that holds it.

uniform sampler3D u_mask;
uniform float u_maskType;     // 0: u_mask spans the region of interest. 1: it spans the block.
uniform mat4 u_roiITransform; // From fractions of the volume to fractions of the region.
uniform vec3 u_bbMin;         // The block, in fractions of the volume.
uniform vec3 u_bbMax;

vec3 BlockToVolume(vec3 point)
{
    return mix(u_bbMin, u_bbMax, point);
}

vec3 BlockToRegion(vec3 point)
{
    return (u_roiITransform * vec4(BlockToVolume(point), 1)).xyz;
}

bool InUnitCube(vec3 point)
{
    return point == clamp(point, 0, 1);
}

vec3 BlockToMask(vec3 point)
{
    return u_maskType > 0.5 ? point : BlockToRegion(point);
}

uint ToLabel(float texel)
{
    return uint(round(texel * 65535));
}

// `point` is in fractions of the block.
uint LabelAt(vec3 point)
{
    return ToLabel(textureLod(u_mask, BlockToMask(point), 0).r);
}

uint MaskBit(uint id)
{
    return id - 1u < 16u ? 1u << (id - 1u) : 0u;
}
