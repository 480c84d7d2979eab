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
    // Not quite the near plane: the volume takes a depth of zero for none, and would be drawn over it.
    gl_FragDepth = u_ignoreDepth != 0 ? gl_DepthRange.near + 1e-5 : gl_FragCoord.z;
}
