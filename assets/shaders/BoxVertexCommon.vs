#version 330 core
#include "Srgb.glsl"

uniform mat4 u_WV;
in vec4 a_tangent;
in vec4 a_binormal;
in vec4 a_normal;
in vec4 a_pos;
in vec4 a_color;
out mat3 g_axes;
out vec4 g_color;

void main()
{
    g_axes = mat3(u_WV) * mat3(a_tangent.xyz, a_binormal.xyz, a_normal.xyz);
    g_color = bytesToLinear(a_color);
    gl_Position = u_WV * vec4(a_pos.xyz, 1.0);
}
