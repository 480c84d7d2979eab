#version 450
// The reverse of RayCast.vs: puts each pixel of the target back where its ray crossed the view.

layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;

out vec2 v_target;

void main()
{
    v_target = a_pos * 0.5 + 0.5;
    gl_Position = vec4(a_uv, 0, 1);
}
