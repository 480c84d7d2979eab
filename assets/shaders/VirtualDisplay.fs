#version 330 core

uniform sampler2D u_texture; // Premultiplied, as is the result.
uniform vec4 u_color;        // Brightness and opacity.
in vec2 v_uv;
out vec4 o_color;

// A view has no mipmaps, and from afar it has more texels than the eye has pixels. Four samples keep the text whole;
// they coincide where a texel is a pixel.
vec4 sampleView()
{
    float texelsPerPixel = length(dFdx(v_uv) * vec2(textureSize(u_texture, 0)));
    float spread = 0.25 * clamp(texelsPerPixel - 1.0, 0.0, 1.0);
    vec2 rising = spread * (dFdx(v_uv) + dFdy(v_uv));
    vec2 falling = spread * (dFdx(v_uv) - dFdy(v_uv));
    return 0.25 * (texture(u_texture, v_uv + rising) + texture(u_texture, v_uv - rising) +
                   texture(u_texture, v_uv + falling) + texture(u_texture, v_uv - falling));
}

void main()
{
    vec4 view = sampleView();

    // Where a menu has nothing it must leave no depth, or it would cut a hole in the volume.
    if (view.a < 0.02)
        discard;
    o_color = vec4(view.rgb * u_color.rgb, view.a) * u_color.a;
}
