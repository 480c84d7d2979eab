#version 330 core
#include "Widget.glsl"

void main()
{
    float edge = roundedBox(point(), u_halfSizePt, k_cornerRadius);
    vec3 face = react(ownColor());
    vec3 rim = mix(face, k_white, 0.06 + 0.16 * u_focus + 0.6 * u_checked);

    // A button without a colour of its own shows only while it is in use.
    float alpha = max(u_color.a, max(u_focus * u_enabled, u_checked));
    paint(mix(rim, face, cover(edge + 1.0 + 0.5 * u_checked)), alpha * cover(edge));
}
