#version 450
// Paints one segment of the whiteboard, or clears it. Each invocation owns one pixel of a 4 x 4 tile.

layout(local_size_x = 4, local_size_y = 4) in;
layout(rgba8ui, binding = 0) uniform uimage2D u_board;

uniform ivec2 u_lineSegmentPoint1;
uniform ivec2 u_lineSegmentPoint2;
uniform float u_radius;
uniform ivec4 u_color;
uniform int u_clear;

const uvec4 k_paper = uvec4(236, 239, 243, 255);

float DistanceToSegment(vec2 point, vec2 from, vec2 to)
{
    vec2 along = to - from;
    float length2 = dot(along, along);
    float t = length2 > 0.0 ? clamp(dot(point - from, along) / length2, 0.0, 1.0) : 0.0;
    return distance(point, from + t * along);
}

void main()
{
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(pixel, imageSize(u_board))))
        return;
    if (u_clear != 0)
    {
        imageStore(u_board, pixel, k_paper);
        return;
    }
    if (DistanceToSegment(vec2(pixel), vec2(u_lineSegmentPoint1), vec2(u_lineSegmentPoint2)) <= u_radius)
        imageStore(u_board, pixel, uvec4(clamp(u_color, 0, 255)));
}
