#version 450
// Carries the scene's depth into the ray-cast target's pixels, through the grid that the rays use.

layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;

uniform vec2 u_origin; // The scene's viewport.
uniform vec2 u_size;

out vec2 v_scenePixel;

void main()
{
    v_scenePixel = u_origin + (a_uv * 0.5 + 0.5) * u_size;
    gl_Position = vec4(a_pos, 0, 1);
}
