#version 330 core
#include "Srgb.glsl"

in vec2 a_pos; // In clip units from the top left corner.
in vec2 a_uv;
in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;

void main()
{
    v_uv = a_uv;
    v_color = bytesToLinear(a_color);
    gl_Position = vec4(a_pos + vec2(-1.0, 1.0), 0.0, 1.0);
}
