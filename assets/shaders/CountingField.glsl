// The distance field of automatic counting, shared by ProcessDF.cs and DistanceField.cs.
//
// Each voxel of the RGBA8 field holds the nearest background voxel found so far. A tile reaches 260 voxels, more than
// a byte holds, so red, green and blue keep the low eight bits of x, y and z, and alpha their ninth bits (1, 2 and 4)
// and 8 once a seed is known.

const uint k_hasSeed = 8u;

struct Seed
{
    bool known;
    ivec3 voxel;
};

Seed DecodeSeed(vec4 texel)
{
    uvec4 bytes = uvec4(round(texel * 255.0));
    ivec3 high = ivec3(bytes.a & 1u, (bytes.a >> 1) & 1u, (bytes.a >> 2) & 1u);
    return Seed((bytes.a & k_hasSeed) != 0u, ivec3(bytes.rgb) + high * 256);
}

vec4 EncodeSeed(Seed seed)
{
    if (!seed.known)
        return vec4(0.0);
    uvec3 voxel = uvec3(seed.voxel);
    uint high = (voxel.x >> 8) | ((voxel.y >> 8) << 1) | ((voxel.z >> 8) << 2);
    return vec4(uvec4(voxel & 255u, high | k_hasSeed)) / 255.0;
}

float SeedDistance(ivec3 voxel, Seed seed, vec3 voxelSize)
{
    return seed.known ? length(vec3(seed.voxel - voxel) * voxelSize) : 1.0e30;
}
