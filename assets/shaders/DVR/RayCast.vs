#version 450
// A vertex of the screen grid lands at a_pos in the target and looks along the ray through a_uv of the view.

layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;

out vec2 v_view;

void main()
{
    v_view = a_uv;
    gl_Position = vec4(a_pos, 0, 1);
}
