#version 330
// A user's avatar: a glTF mesh whose four morph targets the face's expression and the voice weigh.

in vec3 a_pos;
in vec3 a_normal;
in vec2 a_uv;
in vec3 a_target0;
in vec3 a_target1;
in vec3 a_target2;
in vec3 a_target3;

uniform mat4 u_VP;
uniform mat4 u_W;
// The weights of the targets: the mouth, then the eyes and two of the expression.
uniform vec4 u_t;

out vec3 v_position;
out vec3 v_normal;
out vec2 v_uv;

void main()
{
    vec3 position = a_pos + u_t.x * a_target0 + u_t.y * a_target1 + u_t.z * a_target2 + u_t.w * a_target3;
    vec4 world = u_W * vec4(position, 1.0);
    gl_Position = u_VP * world;
    v_position = world.xyz;
    v_normal = mat3(u_W) * a_normal;
    v_uv = a_uv;
}
