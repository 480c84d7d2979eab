#version 450

uniform sampler2D u_texture;

in vec2 v_target;
out vec4 o_color;

void main()
{
    o_color = textureLod(u_texture, v_target, 0);
}
