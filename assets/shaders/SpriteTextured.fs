#version 330 core
#include "WidgetTexture.glsl"

// For white icons, and for textures that hold linear light.
void main()
{
    vec4 texel = sampleTexture();
    paint(react(linearToSrgb(texel.rgb) * ownColor()), texel.a * u_color.a);
}
