// A box at the left end of the actor; the rest of the actor lies under the caption and only takes clicks.
#include "Widget.glsl"

const float k_largestHalfBox = 12.0;

float halfBox()
{
    return min(min(u_halfSizePt.x, u_halfSizePt.y), k_largestHalfBox);
}

vec2 pointInBox()
{
    return point() + vec2(u_halfSizePt.x - halfBox(), 0.0);
}

void paintToggle(float edge, float mark)
{
    vec3 unchecked = mix(mix(k_outline, ownColor(), 0.3 + 0.7 * u_focus), k_well, cover(edge + 1.5));
    vec3 checked = mix(ownColor(), dot(ownColor(), vec3(0.3, 0.6, 0.1)) > 0.75 ? k_well : k_white, cover(mark));
    paint(react(mix(unchecked, checked, u_checked)), cover(edge));
}
