#version 330 core

layout(location = 0) in vec2 a_uv;
out vec2 v_uv;

// Covers the window, just behind the near plane: the volume takes a depth of zero for none.
void main()
{
    v_uv = a_uv;
    gl_Position = vec4(2.0 * a_uv - 1.0, -0.9998, 1.0);
}
