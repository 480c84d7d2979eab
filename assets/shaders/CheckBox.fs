#version 330 core
#include "WidgetToggle.glsl"

void main()
{
    vec2 p = pointInBox();
    vec2 knee = vec2(-0.14, -0.36) * halfBox();
    float tick = min(segment(p, vec2(-0.48, -0.02) * halfBox(), knee), segment(p, knee, vec2(0.5, 0.36) * halfBox()));
    paintToggle(roundedBox(p, vec2(halfBox() - 0.5), 0.4 * halfBox()), tick - 0.12 * halfBox());
}
