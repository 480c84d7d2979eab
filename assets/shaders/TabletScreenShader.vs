#version 330
// The screen of a controller: placed like every other part of the model.
#include "SurfaceVertex.glsl"

uniform mat4 u_W;

void main()
{
    EmitSurface(u_W, vec4(1.0));
}
