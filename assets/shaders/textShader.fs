#version 330 core

uniform sampler2D u_texture; // Coverage of the outline and of the glyph.
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;

void main()
{
    vec2 coverage = texture(u_texture, v_uv).rg;
    if (coverage.r == 0.0)
        discard;

    // Blended in linear light, bright text on a dark ground looks bolder than it was designed.
    float alpha = pow(coverage.r, mix(1.0, 1.5, dot(v_color.rgb, vec3(0.3, 0.6, 0.1))));
    o_color = vec4(v_color.rgb * min(coverage.g / coverage.r, 1.0), v_color.a * alpha);
}
