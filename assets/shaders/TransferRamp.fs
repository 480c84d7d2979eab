#version 330 core
#include "Widget.glsl"

uniform vec4 u_colors[256]; // Linear.

void main()
{
    // The middle of a handle stops half its width short of the ends.
    vec2 halfSize = u_halfSizePt - vec2(0.6 * u_halfSizePt.y, 4.0);
    int level = int(clamp(0.5 + 0.5 * point().x / halfSize.x, 0.0, 1.0) * 255.0);
    paint(linearToSrgb(u_colors[level].rgb), cover(roundedBox(point(), halfSize, 0.5 * k_cornerRadius)));
}
