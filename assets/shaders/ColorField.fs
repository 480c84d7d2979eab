#version 330 core
#include "Widget.glsl"

// Saturation to the right and value upwards, of the actor's colour.
void main()
{
    vec2 shade = 0.5 * v_local + 0.5;
    paint(mix(vec3(1.0), ownColor(), shade.x) * shade.y, cover(roundedBox(point(), u_halfSizePt, k_cornerRadius)));
}
