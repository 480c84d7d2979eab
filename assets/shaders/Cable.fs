#version 330 core
#include "Widget.glsl"

// The heights of the cable's start and end from the top, and its end from the left, as shares of the box.
uniform vec3 u_splineParam;

vec2 cableAt(float along)
{
    vec2 place = vec2(along * u_splineParam.z, mix(u_splineParam.x, u_splineParam.y, smoothstep(0.0, 1.0, along)));
    return (2.0 * place - 1.0) * vec2(1.0, -1.0) * u_halfSizePt;
}

void main()
{
    const int pieces = 24;
    float nearest = 1e6;
    for (int piece = 0; piece < pieces; ++piece)
        nearest = min(nearest, segment(point(), cableAt(float(piece) / pieces), cableAt(float(piece + 1) / pieces)));

    // The sheath keeps a black cable visible.
    paint(mix(k_outline, ownColor(), cover(nearest - 2.5)), cover(nearest - 3.5));
}
