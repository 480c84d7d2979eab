#version 450
// Each facet is lit evenly, on the side that faces the eye, by a sun and by a sky that is brightest overhead.

uniform vec3 u_sunDirection;
uniform vec3 u_sunLuminance;
uniform vec3 u_skyLuminance;
uniform vec4 u_eyePosition;

in vec3 v_position;
in vec4 v_color;
out vec4 o_color;

void main()
{
    vec3 normal = normalize(cross(dFdx(v_position), dFdy(v_position)));
    normal = faceforward(normal, v_position - u_eyePosition.xyz, normal);

    vec3 sun = u_sunLuminance * max(dot(normal, normalize(u_sunDirection)), 0.0);
    vec3 sky = u_skyLuminance * (0.65 + 0.35 * normal.z);
    o_color = vec4(v_color.rgb * (sun + sky), v_color.a);
}
