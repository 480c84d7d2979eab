#version 330 core
// A corner of a plane fetched from a DVID server, in the project's space; the geometry stage completes the rectangle.

uniform mat4 u_WV;
in vec3 a_pos;
out float g_size;
out vec4 g_color;

void main()
{
    g_size = 0.0;
    g_color = vec4(1.0);
    gl_Position = u_WV * vec4(a_pos, 1.0);
}
