#version 330 core

uniform mat4 u_WVP;
uniform vec2 u_size;   // The radius and half the height.
uniform float u_angle; // Half the arc.
layout(location = 0) in vec2 a_uv;
out vec2 v_uv;

void main()
{
    vec2 place = 2.0 * a_uv - 1.0;
    float angle = place.x * u_angle;
    v_uv = a_uv;
    gl_Position = u_WVP * vec4(u_size.x * sin(angle), place.y * u_size.y, -u_size.x * cos(angle), 1.0);
}
