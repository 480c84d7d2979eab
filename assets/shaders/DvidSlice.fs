#version 330 core
// The plane's 8-bit samples as grey, as the server holds them.
#include "Srgb.glsl"

uniform sampler2D u_texture;
in vec2 v_uv;
out vec4 o_color;

void main()
{
    // The framebuffer encodes sRGB, and the samples are meant as display values.
    float grey = texture(u_texture, v_uv).r;
    o_color = vec4(srgbToLinear(vec3(grey)), 1.0);
}
