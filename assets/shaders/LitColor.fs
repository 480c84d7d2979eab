#version 330
#include "SurfaceFragment.glsl"

void main()
{
    fragColor = Shade(surface.color);
}
