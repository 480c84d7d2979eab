#version 450
// Hands the nodes of a stroke on as they are: the geometry stage builds the brush in the room's coordinates.
#include "Srgb.glsl"

in vec3 a_pos;
in float a_weight;
in vec3 a_normal;
in vec4 a_color;
out float g_size;
out vec3 g_normal;
out vec4 g_color;

void main()
{
    g_size = a_weight;
    g_normal = a_normal;
    g_color = bytesToLinear(a_color);
    gl_Position = vec4(a_pos, 1.0);
}
