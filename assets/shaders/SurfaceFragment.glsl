#include "Surface.glsl"

in SURFACE_BLOCK surface;
out vec4 fragColor;

uniform vec3 u_eyePosition;
uniform vec3 u_sunDirection;
uniform vec3 u_sunLuminance;
uniform vec3 u_skyLuminance;
uniform float u_fullyLit;
uniform float u_rimlight;

// 0 where the surface faces the viewer, 1 where it is seen edge on.
float Grazing(vec3 normal)
{
    return 1.0 - min(abs(dot(normal, normalize(u_eyePosition - surface.position))), 1.0);
}

// A sun that wraps around the form, a sky that is brighter above than below, and a little light from the viewer, so
// that no face of something held in the hand goes dark.
vec4 Shade(vec4 albedo)
{
    vec3 normal = normalize(surface.normal);
    float grazing = Grazing(normal);
    float sun = max(0.75 * dot(normal, normalize(u_sunDirection)) + 0.25, 0.0);
    float sky = 0.7 + 0.3 * normal.z + 0.6 * (1.0 - grazing);

    vec3 light = mix(0.75 * sun * u_sunLuminance + sky * u_skyLuminance, vec3(1.0), u_fullyLit);
    return vec4(albedo.rgb * light + u_rimlight * grazing * grazing, albedo.a);
}
