#version 330

in vec2 a_pos;
out vec2 v_uv;

void main()
{
    // The quad's own coordinates are for pictures, top row first; a framebuffer has its bottom row first.
    v_uv = 0.5 * a_pos + 0.5;
    gl_Position = vec4(a_pos, 0.0, 1.0);
}
