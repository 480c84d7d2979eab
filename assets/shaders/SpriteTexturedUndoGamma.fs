#version 330 core
#include "WidgetTexture.glsl"

// For pictures whose texels are sRGB but are not marked so.
void main()
{
    vec4 texel = sampleTexture();
    paint(react(texel.rgb * ownColor()), texel.a * u_color.a);
}
