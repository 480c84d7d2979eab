#version 330 core
#include "Widget.glsl"

void main()
{
    float edge = length(point()) - min(u_halfSizePt.x, u_halfSizePt.y) + 1.0;
    vec3 color = mix(mix(ownColor(), k_white, 0.35), ownColor(), cover(edge + 2.5));
    o_color = vec4(srgbToLinear(color), u_color.a * cover(edge));
}
