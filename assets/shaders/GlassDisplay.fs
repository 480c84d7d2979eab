#version 330
// Smoked glass: nearly clear face on, a mirror of the sky edge on. Alpha is not premultiplied.
#include "SurfaceFragment.glsl"

const vec3 k_tint = vec3(0.02, 0.03, 0.045);
const vec3 k_reflection = vec3(0.30, 0.35, 0.42);

void main()
{
    float fresnel = 0.04 + 0.96 * pow(Grazing(normalize(surface.normal)), 5.0);
    fragColor = surface.color * vec4(mix(k_tint, k_reflection, fresnel), mix(0.2, 0.9, fresnel));
}
