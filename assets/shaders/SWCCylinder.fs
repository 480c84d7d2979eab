#version 330 core
#include "GeometryTubeSurface.glsl"
#include "SWCCommon.glsl"

out vec4 o_color;

void main()
{
    float alpha = v_color.a * u_swcAlpha;
    if (isInnerWall() || alpha == 0.0 || isCutAway(v_position))
        discard;
    o_color = vec4(shade(v_color.rgb, normalize(v_normal), v_position), alpha);
}
