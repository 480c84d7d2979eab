uniform mat4 u_WVP;
uniform mat3 u_local2dTransform;
in vec2 a_pos;
in vec2 a_uv;
out vec2 v_local; // -1 to 1, y up.
out vec2 v_uv;

void placeQuad()
{
    v_local = a_pos;
    v_uv = a_uv;
    gl_Position = u_WVP * vec4((u_local2dTransform * vec3(a_pos, 1.0)).xy, 0.0, 1.0);
}
