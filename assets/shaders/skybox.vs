#version 330

layout(location = 0) in vec3 a_pos;
uniform mat4 u_VP;
out vec3 v_direction;

void main()
{
    v_direction = a_pos;
    gl_Position = u_VP * vec4(a_pos, 1.0);
    // Just short of the far plane: never clipped, and behind all else.
    gl_Position.z = 0.99999 * gl_Position.w;
}
