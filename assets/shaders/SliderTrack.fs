#version 330 core
#include "Widget.glsl"

uniform vec2 u_fill; // The chosen stretch, as shares of the width.
uniform float u_sliderHovered;

void main()
{
    float inUse = max(u_sliderHovered, u_pressed) * u_enabled;
    float halfThickness = 2.5 + inUse;
    float edge = roundedBox(point(), vec2(u_halfSizePt.x, halfThickness), halfThickness);
    float filled = step(min(u_fill.x, u_fill.y), v_uv.x) * step(v_uv.x, max(u_fill.x, u_fill.y));
    vec3 color = mix(0.7 * k_outline, ownColor(), filled);
    paint(mix(color, k_white, 0.12 * inUse + 0.12 * u_pressed), cover(edge));
}
