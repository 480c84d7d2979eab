// All directions are in view space.
uniform vec3 u_sunDirectionWV;
uniform vec3 u_skyDirectionWV;
uniform vec3 u_sunLuminance;
uniform vec3 u_skyLuminance;

// Part of the sun's light comes from the viewer, so that a shape reads from every side.
vec3 shade(vec3 color, vec3 normal, vec3 viewPosition)
{
    vec3 toEye = -normalize(viewPosition);
    float sun = 0.6 * max(dot(normal, u_sunDirectionWV), 0.0) + 0.6 * max(dot(normal, toEye), 0.0);
    float sky = 0.65 + 0.35 * dot(normal, u_skyDirectionWV);
    float gloss = 0.12 * pow(max(dot(reflect(-u_sunDirectionWV, normal), toEye), 0.0), 24.0);
    return color * (sun * u_sunLuminance + sky * u_skyLuminance) + gloss * u_sunLuminance;
}
