#version 330 core
#include "SWCCommon.glsl"

uniform mat4 u_P;
in vec3 v_position;
flat in vec4 v_sphere;
flat in vec4 v_color;
out vec4 o_color;

void main()
{
    // Measuring from the ray's closest approach keeps the precision that a small, far sphere needs.
    vec3 ray = normalize(v_position);
    vec3 closest = ray * dot(v_sphere.xyz, ray) - v_sphere.xyz;
    float halfChordSquared = v_sphere.w * v_sphere.w - dot(closest, closest);
    float alpha = v_color.a * u_swcAlpha;
    if (halfChordSquared < 0.0 || alpha == 0.0)
        discard;

    vec3 fromCentre = closest - ray * sqrt(halfChordSquared);
    vec3 position = v_sphere.xyz + fromCentre;
    if (isCutAway(position))
        discard;

    vec4 clip = u_P * vec4(position, 1.0);
    gl_FragDepth = gl_DepthRange.near + gl_DepthRange.diff * (0.5 + 0.5 * clip.z / clip.w);
    o_color = vec4(shade(v_color.rgb, fromCentre / v_sphere.w, position), alpha);
}
