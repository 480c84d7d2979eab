#version 330 core
layout(triangles) in;
layout(triangle_strip, max_vertices = 4) out;
#include "GeometryStage.glsl"

out vec2 v_uv;
out vec3 v_position;
flat out vec4 v_color;

void main()
{
    vec3 origin = gl_in[0].gl_Position.xyz;
    mat2x3 sides = mat2x3(gl_in[1].gl_Position.xyz - origin, gl_in[2].gl_Position.xyz - origin);
    for (int corner = 0; corner < 4; ++corner)
    {
        vec2 uv = 0.5 + 0.5 * k_quadCorners[corner];
        v_uv = uv;
        v_position = origin + sides * uv;
        v_color = g_color[0];
        emitAt(origin + sides * uv);
    }
}
