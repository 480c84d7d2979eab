#version 330 core
#include "GeometryGlow.glsl"

in float v_offset;
in vec4 v_color;
out vec4 o_color;

void main()
{
    o_color = glow(v_color, abs(v_offset));
}
