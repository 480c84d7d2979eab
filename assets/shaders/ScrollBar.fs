#version 330 core
#include "Widget.glsl"

uniform vec2 u_fill; // The stretch of the content that is in view, as shares of its length.

// The thumb of a vertical window, along its right edge. It is absent while everything is in view.
void main()
{
    const float halfThickness = 2.0;
    float share = clamp(u_fill.y - u_fill.x, 0.0, 1.0);
    float halfLength = max(share * u_halfSizePt.y, 10.0);
    float progress = clamp(u_fill.x / max(1.0 - share, 1e-4), 0.0, 1.0);
    vec2 centre = vec2(u_halfSizePt.x - halfThickness, (u_halfSizePt.y - halfLength) * (1.0 - 2.0 * progress));
    float edge = roundedBox(point() - centre, vec2(halfThickness, halfLength), halfThickness);
    o_color = vec4(u_color.rgb, u_color.a * step(share, 0.999) * cover(edge));
}
