#version 330 core
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
#include "GeometryStage.glsl"

out float v_offset;
out vec4 v_color;

void main()
{
    // Across the plane through the eye and both ends.
    vec3 across = cross(gl_in[0].gl_Position.xyz, gl_in[1].gl_Position.xyz - gl_in[0].gl_Position.xyz);
    if (dot(across, across) == 0.0)
        return;
    across = normalize(across);

    for (int corner = 0; corner < 4; ++corner)
    {
        int end = corner / 2;
        v_offset = k_quadCorners[corner].x;
        v_color = g_color[end];
        emitAt(gl_in[end].gl_Position.xyz + across * k_quadCorners[corner].x * visibleSize(end));
    }
}
