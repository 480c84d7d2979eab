#version 330 core
#include "Widget.glsl"

void main()
{
    // The lower corners lie outside the actor, so only the upper ones are round.
    vec2 below = vec2(0.0, k_cornerRadius);
    float edge = roundedBox(point() + below, u_halfSizePt + below, k_cornerRadius);
    paint(react(ownColor()), max(u_color.a, u_focus * u_enabled) * cover(edge));
}
