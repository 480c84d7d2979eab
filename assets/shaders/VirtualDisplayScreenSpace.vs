#version 330 core

layout(location = 0) in vec2 a_uv;
out vec2 v_uv;

// Covers the window, on the near plane.
void main()
{
    v_uv = a_uv;
    gl_Position = vec4(2.0 * a_uv - 1.0, -1.0, 1.0);
}
