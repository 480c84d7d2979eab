#version 450
// Colours a slice image, as DVR/Section.glsl makes them, the way the volume is coloured.

#define Channels vec4
#include "DVR/Display.glsl"

uniform sampler2D u_texture;
uniform sampler2D u_colormap;
uniform int u_mapMode; // 0: the channels' colours. 1: the palette by value. 2: the palette by height.
uniform bool u_rgbaMode;
uniform mat4 u_colorMatrix;
uniform float u_intensity = 1;
uniform vec4 u_intensity_rgba;

in vec2 v_uv;
out vec4 o_color;

void main()
{
    vec4 texel = texture(u_texture, v_uv);
    vec4 value = min(u_intensity * (u_rgbaMode ? texel * u_intensity_rgba : vec4(texel.r, 0, 0, 0)), 1);

    // An image of several channels has no room for the height.
    vec3 color = (u_colorMatrix * value).rgb;
    if (u_mapMode == 2 && !u_rgbaMode)
        color = PaletteColor(u_colormap, texel.g).rgb * value.r;
    else if (u_mapMode != 0)
        color = PaletteColor(u_colormap, MaxOf(value)).rgb;

    // Display values are what the screen shall show, and the framebuffer encodes sRGB.
    color = min(color, 1);
    o_color = vec4(mix(color / 12.92, pow((color + 0.055) / 1.055, vec3(2.4)), step(0.04045, color)), 1);
}
