#version 450

uniform sampler2D u_texture;

in vec2 v_scenePixel;
out float o_depth;

void main()
{
    // A texture that is not there reads as 0, and hides nothing.
    float depth = texelFetch(u_texture, ivec2(v_scenePixel), 0).r;
    o_depth = depth > 0 ? depth : 1;
}
