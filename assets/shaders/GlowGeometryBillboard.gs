#version 330 core
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
#include "GeometryStage.glsl"

uniform vec4 u_textureTransform; // Size and anchor, in pixels. Either of them alone is half the size.
out vec2 v_uv;
out vec3 v_position;
flat out vec4 v_color;

void main()
{
    vec2 size = u_textureTransform.xy;
    vec2 anchor = u_textureTransform.zw;
    if (size == vec2(0.0) || anchor == vec2(0.0))
    {
        anchor += size;
        size = 2.0 * anchor;
    }

    for (int corner = 0; corner < 4; ++corner)
    {
        vec2 uv = 0.5 + 0.5 * k_quadCorners[corner];
        vec3 position = gl_in[0].gl_Position.xyz + vec3((uv * size - anchor) * g_size[0], 0.0);
        v_uv = uv;
        v_position = position;
        v_color = g_color[0];
        emitAt(position);
    }
}
