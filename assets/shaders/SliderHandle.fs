#version 330 core
#include "Widget.glsl"

void main()
{
    float edge = roundedBox(point(), u_halfSizePt, u_halfSizePt.x);
    paint(mix(k_well, react(ownColor()), cover(edge + 1.5)), u_color.a * cover(edge));
}
