#version 330 core
#include "WidgetTexture.glsl"

// A colour map, opaque, with the highest intensity on top.
void main()
{
    paint(linearToSrgb(texture(u_texture, v_uv).rgb), cover(roundedBox(point(), u_halfSizePt, 0.5 * k_cornerRadius)));
}
