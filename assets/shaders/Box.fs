#version 330 core
#include "GeometryLighting.glsl"

in vec3 v_position;
flat in vec3 v_normal;
flat in vec4 v_color;
out vec4 o_color;

void main()
{
    o_color = vec4(0.7 * shade(v_color.rgb, v_normal, v_position), v_color.a);
}
