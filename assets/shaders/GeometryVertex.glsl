// Hands the geometry stage a vertex in view space. Sizes are in view units already.
#include "Srgb.glsl"

uniform mat4 u_WV;
in vec3 a_pos;
in float a_weight;
in vec4 a_color;
out float g_size;
out vec4 g_color;

void main()
{
    g_size = abs(a_weight);
    g_color = bytesToLinear(a_color);
    gl_Position = u_WV * vec4(a_pos, 1.0);
}
