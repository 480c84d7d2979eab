#version 330 core
#include "Widget.glsl"

void main()
{
    float edge = roundedBox(point(), u_halfSizePt, 2.0 * k_cornerRadius);
    vec3 color = mix(mix(ownColor(), k_white, 0.09), ownColor(), cover(edge + 1.0));
    o_color = vec4(srgbToLinear(color), u_color.a * cover(edge));
}
