#version 330 core
#include "GeometryGlow.glsl"

in vec2 v_offset;
in vec4 v_color;
out vec4 o_color;

void main()
{
    o_color = glow(v_color, length(v_offset));
}
