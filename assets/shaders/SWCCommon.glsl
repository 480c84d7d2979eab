#include "GeometryLighting.glsl"

uniform mat4 u_IWV;
uniform float u_swcAlpha;
uniform int u_planeCount;
uniform vec4 u_planeList[10]; // In model space.

bool isCutAway(vec3 viewPosition)
{
    vec4 position = u_IWV * vec4(viewPosition, 1.0);
    for (int plane = 0; plane < u_planeCount; ++plane)
    {
        if (dot(u_planeList[plane], position) < 0.0)
            return true;
    }
    return false;
}
