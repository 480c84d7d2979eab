#version 330 core
#include "GeometryTubeSurface.glsl"

out vec4 o_color;

void main()
{
    if (isInnerWall())
        discard;
    float facing = abs(dot(normalize(v_normal), normalize(v_position)));
    o_color = vec4(v_color.rgb * mix(0.35, 1.0, facing), v_color.a);
}
