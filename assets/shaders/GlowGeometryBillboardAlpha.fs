#version 330 core

uniform sampler2D u_texture;
uniform int u_ignoreDepth;
in vec2 v_uv;
out vec4 o_color;

void main()
{
    o_color = texture(u_texture, v_uv);
    if (o_color.a < 0.01)
        discard;
    gl_FragDepth = u_ignoreDepth != 0 ? gl_DepthRange.near : gl_FragCoord.z;
}
