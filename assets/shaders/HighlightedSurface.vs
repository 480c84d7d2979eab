#version 330
// Drawn twice: with u_mode 1 swollen by a few pixels, for the outline, and with u_mode 0 as it is.

in vec3 a_pos;
in vec3 a_normal;

uniform mat4 u_WVP;
uniform mat4 u_VP;
uniform samplerBuffer u_model_matrix_tbo;
uniform float u_instanced; // 2: the matrices are in the buffer.
uniform float u_mode;

const float k_outlineWidth = 0.008;

mat4 InstanceMatrix()
{
    int first = 4 * gl_InstanceID;
    return mat4(texelFetch(u_model_matrix_tbo, first), texelFetch(u_model_matrix_tbo, first + 1),
                texelFetch(u_model_matrix_tbo, first + 2), texelFetch(u_model_matrix_tbo, first + 3));
}

void main()
{
    mat4 toClip = u_instanced > 1.5 ? u_VP * InstanceMatrix() : u_WVP;
    gl_Position = toClip * vec4(a_pos, 1.0);

    vec2 outwards = (toClip * vec4(a_normal, 0.0)).xy;
    if (dot(outwards, outwards) > 0.0)
        gl_Position.xy += u_mode * k_outlineWidth * gl_Position.w * normalize(outwards);

    // A hair behind the surface itself, so that drawing that afterwards always wins.
    gl_Position.z += 1e-5 * gl_Position.w;
}
