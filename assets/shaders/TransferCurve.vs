#version 330 core
#include "WidgetVertex.glsl"

uniform vec4 u_histogram[256];
uniform int u_binCount;
flat out vec4 v_highest;

void main()
{
    v_highest = vec4(1e-30);
    // The end bins gather all that lies outside the window, and would dwarf the others.
    for (int bin = 1; bin < u_binCount - 1; ++bin)
        v_highest = max(v_highest, u_histogram[bin]);
    placeQuad();
}
