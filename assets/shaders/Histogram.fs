#version 330 core
#include "Widget.glsl"

uniform vec4 u_histogram[256]; // One component for each channel.
uniform int u_binCount;
uniform mat4 u_colorMatrix;
uniform vec2 u_xThresholds;
flat in vec4 v_highest;

vec4 binAt(float position)
{
    return u_binCount > 0 ? u_histogram[clamp(int(position), 0, u_binCount - 1)] : vec4(0.0);
}

void main()
{
    const float headroom = 0.92;
    float position = v_uv.x * float(u_binCount) - 0.5;
    vec4 bin = mix(binAt(position), binAt(position + 1.0), fract(position));
    vec4 belowTop = (headroom * bin / v_highest - (1.0 - v_uv.y)) * 2.0 * u_halfSizePt.y;

    // Measured square to the curve, so that its line is as thick where it is steep.
    vec4 slope = dFdx(belowTop) / length(dFdx(point()));
    belowTop *= inversesqrt(1.0 + min(slope * slope, 64.0));

    vec3 plot = vec3(0.0);
    for (int channel = 0; channel < 4; ++channel)
    {
        float area = cover(-belowTop[channel]);
        float inside = cover(1.5 - belowTop[channel]);
        plot += u_colorMatrix[channel].rgb * (area - 0.55 * inside) * float(bin[channel] > 0.0);
    }
    if (v_uv.x < u_xThresholds.x || v_uv.x > u_xThresholds.y)
        plot *= 0.3;
    paint(min(k_well + plot, 1.0), cover(roundedBox(point(), u_halfSizePt, k_cornerRadius)));
}
