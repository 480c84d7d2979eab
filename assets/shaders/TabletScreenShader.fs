#version 330
// The screen's image, upright at the part's texture coordinates and unlit, since a display glows by itself. The text
// engine wrote it in linear light.
#include "SurfaceFragment.glsl"

uniform sampler2D u_texture;

void main()
{
    fragColor = vec4(texture(u_texture, surface.uv).rgb, 1.0);
}
