#version 330 core
#include "Widget.glsl"

uniform vec4 u_histogram[256]; // One component for each channel.
uniform int u_binCount;
uniform mat4 u_colorMatrix;
uniform vec4 u_colors[256];        // Linear, with the opacity.
uniform vec4 u_opacityAnchors[64]; // Position and opacity, in any order.
uniform int u_numOpacityAnchors;
uniform vec4 u_opacityColor; // sRGB.
flat in vec4 v_highest;

vec2 toPoints(vec2 place)
{
    return (2.0 * place - 1.0) * u_halfSizePt;
}

vec3 histogramAt(vec2 place)
{
    if (u_binCount == 0)
        return vec3(0.0);
    vec4 bin = u_histogram[min(int(place.x * float(u_binCount)), u_binCount - 1)];
    return (u_colorMatrix * vec4(lessThan(vec4(place.y), 0.92 * bin / v_highest))).rgb;
}

// The signed distance to the straight piece of the curve that spans this position; negative below it.
float distanceToCurve(vec2 place)
{
    vec2 before = vec2(-1.0, 1.0), after = vec2(2.0, 1.0);
    for (int index = 0; index < u_numOpacityAnchors; ++index)
    {
        vec2 anchor = u_opacityAnchors[index].xy;
        if (anchor.x <= place.x && anchor.x > before.x)
            before = anchor;
        if (anchor.x > place.x && anchor.x < after.x)
            after = anchor;
    }
    before.y = before.x < 0.0 ? after.y : before.y;
    after.y = after.x > 1.0 ? before.y : after.y;

    vec2 along = normalize(toPoints(after) - toPoints(before));
    return dot(point() - toPoints(before), vec2(-along.y, along.x));
}

void main()
{
    vec2 place = clamp(0.5 * v_local + 0.5, 0.0, 1.0);
    vec3 color = k_well + 0.3 * histogramAt(place);

    float curve = distanceToCurve(place);
    color = mix(color, linearToSrgb(u_colors[int(place.x * 255.0)].rgb), 0.3 * cover(curve));
    color = mix(color, u_opacityColor.rgb, cover(abs(curve) - 1.25));

    float toAnchor = 1e6;
    for (int index = 0; index < u_numOpacityAnchors; ++index)
        toAnchor = min(toAnchor, distance(point(), toPoints(u_opacityAnchors[index].xy)));
    color = mix(mix(color, u_opacityColor.rgb, cover(toAnchor - 8.0)), k_white, cover(toAnchor - 5.5));

    // Without its menu, while an anchor is dragged, the plot lets the volume show through.
    float marks = cover(min(abs(curve) - 1.25, toAnchor - 8.0));
    paint(color, mix(1.0 - 0.6 * u_pressed, 1.0, marks) * cover(roundedBox(point(), u_halfSizePt, k_cornerRadius)));
}
