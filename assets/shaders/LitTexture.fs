#version 330
#include "SurfaceFragment.glsl"

uniform sampler2D u_texture;

void main()
{
    fragColor = Shade(surface.color * texture(u_texture, surface.uv));
}
