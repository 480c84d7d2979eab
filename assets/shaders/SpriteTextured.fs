#version 330 core
#include "WidgetTexture.glsl"

// For white icons, and for textures that hold linear light.
void main()
{
    vec4 color = sampleTexture() * u_color;
    paint(react(linearToSrgb(color.rgb)), color.a);
}
