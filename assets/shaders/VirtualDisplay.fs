#version 330 core

uniform sampler2D u_texture; // Premultiplied, as is the result.
uniform vec4 u_color;        // Brightness and opacity.
in vec2 v_uv;
out vec4 o_color;

void main()
{
    vec4 view = texture(u_texture, v_uv);

    // Where a menu has nothing it must leave no depth, or it would cut a hole in the volume.
    if (view.a < 0.02)
        discard;
    o_color = vec4(view.rgb * u_color.rgb, view.a) * u_color.a;
}
