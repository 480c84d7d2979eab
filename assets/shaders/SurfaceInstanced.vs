#version 330
#include "SurfaceVertex.glsl"

uniform samplerBuffer u_color_tbo;
uniform samplerBuffer u_model_matrix_tbo;

vec4 Column(int index)
{
    return texelFetch(u_model_matrix_tbo, 4 * gl_InstanceID + index);
}

void main()
{
    EmitSurface(mat4(Column(0), Column(1), Column(2), Column(3)), texelFetch(u_color_tbo, gl_InstanceID));
}
