#version 450

uniform sampler2DMS u_texture;

in vec2 v_scenePixel;
out float o_depth;

void main()
{
    // One sample stands for the pixel: every driver has it, and a pixel has only one ray.
    float depth = texelFetch(u_texture, ivec2(v_scenePixel), 0).r;
    o_depth = depth > 0 ? depth : 1;
}
