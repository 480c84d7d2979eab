#version 330
// For materials with textures, which occupy the units that instance data would need.
#include "SurfaceVertex.glsl"

uniform mat4 u_W;
uniform vec4 u_color;

void main()
{
    EmitSurface(u_W, u_color);
}
