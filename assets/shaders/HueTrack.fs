#version 330 core
#include "Widget.glsl"

void main()
{
    vec3 hue = clamp(abs(mod(6.0 * v_uv.x + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    paint(hue, cover(roundedBox(point(), u_halfSizePt - vec2(0.0, 5.0), k_cornerRadius)));
}
