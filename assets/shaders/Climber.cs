#version 450
// One climber per result cell, started at the cell times u_climberSpacingStride in the distance field on u_voxels of
// size inRasterSize. At each step it moves to the rounded centre of the voxels that hold the largest value within
// the spacing around it, until it stays put or has taken 201 steps. Image 1 receives its end voxel, and in alpha
// whether the value there is above 127: exactly the climb that the processor runs. Cells outside u_resultSize are
// ignored.

layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;

layout(binding = 1, rgba16) uniform writeonly image3D u_ends;

uniform sampler3D u_voxels;
uniform ivec3 u_resultSize;
uniform ivec3 u_climberSpacingStride;
uniform ivec3 inRasterSize;

const int k_maxSteps = 201;
const uint k_objectThreshold = 127u;

uint ValueAt(ivec3 voxel)
{
    return uint(round(texelFetch(u_voxels, voxel, 0).r * 255.0));
}

void main()
{
    ivec3 cell = ivec3(gl_GlobalInvocationID);
    if (any(greaterThanEqual(cell, u_resultSize)))
        return;

    ivec3 spacing = u_climberSpacingStride;
    ivec3 p = cell * spacing;
    for (int step = 0; step < k_maxSteps; ++step)
    {
        ivec3 lo = max(ivec3(0), p - spacing);
        ivec3 hi = min(inRasterSize, p + spacing + 1);
        uint maximum = 0u;
        for (int z = lo.z; z < hi.z; ++z)
            for (int y = lo.y; y < hi.y; ++y)
                for (int x = lo.x; x < hi.x; ++x)
                    maximum = max(maximum, ValueAt(ivec3(x, y, z)));
        vec3 sum = vec3(0.0);
        int count = 0;
        for (int z = lo.z; z < hi.z; ++z)
            for (int y = lo.y; y < hi.y; ++y)
                for (int x = lo.x; x < hi.x; ++x)
                    if (ValueAt(ivec3(x, y, z)) == maximum)
                    {
                        sum += vec3(x, y, z);
                        ++count;
                    }
        // Halves away from zero, as the processor rounds; coordinates are never negative.
        vec3 centre = sum * (1.0 / float(count));
        vec3 whole = trunc(centre);
        ivec3 next = ivec3(whole) + ivec3(greaterThanEqual(centre - whole, vec3(0.5)));
        if (next == p)
            break;
        p = next;
    }
    float found = ValueAt(p) > k_objectThreshold ? 1.0 : 0.0;
    imageStore(u_ends, cell, vec4(vec3(p) / 65535.0, found));
}
