#version 330 core
#include "GeometryLighting.glsl"

uniform sampler2D u_texture;
uniform int u_isLit;
in vec2 v_uv;
in vec3 v_position;
flat in vec4 v_color;
out vec4 o_color;

void main()
{
    vec3 normal = normalize(cross(dFdx(v_position), dFdy(v_position)));
    o_color = texture(u_texture, v_uv);
    if (u_isLit != 0)
        o_color = vec4(shade(v_color.rgb, faceforward(normal, v_position, normal), v_position), v_color.a);

    // The faintest background still writes depth, which keeps the volume from showing through a label.
    if (o_color.a == 0.0)
        discard;
}
