#include "Widget.glsl"

uniform sampler2D u_texture;
uniform vec2 u_uv0 = vec2(0.0);
uniform vec2 u_uvt = vec2(1.0);

vec4 sampleTexture()
{
    // Icons are drawn much smaller than they are stored; the bias keeps their strokes sharp.
    return texture(u_texture, u_uv0 + v_uv * u_uvt, -0.5);
}
