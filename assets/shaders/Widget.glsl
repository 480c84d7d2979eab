// What the fragment stages of widgets share. Shapes are signed distances in points from the middle of the actor, so
// they are sharp at any size. Colours are mixed in sRGB, where equal steps look equal.
#include "Srgb.glsl"

uniform vec4 u_color;
uniform vec2 u_halfSizePt;
uniform float u_focus;
uniform float u_pressed;
uniform float u_checked;
uniform float u_enabled = 1.0;
in vec2 v_local;
in vec2 v_uv;
out vec4 o_color;

const float k_cornerRadius = 6.0;
const vec3 k_white = vec3(0.94, 0.95, 0.97);
const vec3 k_well = vec3(0.055, 0.063, 0.078);
const vec3 k_outline = vec3(0.36, 0.40, 0.47);
const vec3 k_disabled = vec3(0.14, 0.155, 0.19);

vec2 point()
{
    return v_local * u_halfSizePt;
}

// The actor's colour as the palette gives it; the render proxy has raised it to the power 2.2.
vec3 ownColor()
{
    return pow(u_color.rgb, vec3(1.0 / 2.2));
}

float roundedBox(vec2 p, vec2 halfSize, float radius)
{
    radius = min(radius, min(halfSize.x, halfSize.y));
    vec2 corner = abs(p) - halfSize + radius;
    return length(max(corner, 0.0)) + min(max(corner.x, corner.y), 0.0) - radius;
}

float segment(vec2 p, vec2 from, vec2 to)
{
    vec2 span = to - from;
    return length(p - from - span * clamp(dot(p - from, span) / max(dot(span, span), 1e-6), 0.0, 1.0));
}

// The share of this pixel that lies inside a shape.
float cover(float distance)
{
    return clamp(0.5 - distance / length(dFdx(point())), 0.0, 1.0);
}

// Lighter under a pointer, darker while pressed.
vec3 react(vec3 color)
{
    return mix(mix(color, k_white, 0.13 * u_focus * u_enabled), color * 0.72, u_pressed);
}

void paint(vec3 color, float alpha)
{
    color = mix(mix(color, k_disabled, 0.72), color, u_enabled);
    o_color = vec4(srgbToLinear(color), alpha);
}
