#version 330 core
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
#include "GeometryStage.glsl"

out vec2 v_offset;
out vec4 v_color;

void main()
{
    for (int corner = 0; corner < 4; ++corner)
    {
        v_offset = k_quadCorners[corner];
        v_color = g_color[0];
        emitAt(gl_in[0].gl_Position.xyz + vec3(k_quadCorners[corner] * visibleSize(0), 0.0));
    }
}
