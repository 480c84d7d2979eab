#version 330
// Base colour, lit from the viewer's side with a soft rim; the normal map tilts the normal.

in vec3 v_position;
in vec3 v_normal;
in vec2 v_uv;

uniform sampler2D u_texture;
uniform sampler2D u_normalTexture;
uniform int u_useNormalTexture;
uniform vec3 u_eyePosition;

out vec4 fragColor;

void main()
{
    vec4 base = texture(u_texture, v_uv);
    vec3 normal = length(v_normal) > 0.0 ? normalize(v_normal) : vec3(0.0, 0.0, 1.0);
    if (u_useNormalTexture != 0)
    {
        vec3 tilt = texture(u_normalTexture, v_uv).xyz * 2.0 - 1.0;
        normal = normalize(normal + 0.3 * vec3(tilt.xy, 0.0));
    }
    vec3 toEye = normalize(u_eyePosition - v_position);
    float light = 0.35 + 0.65 * abs(dot(normal, toEye));
    fragColor = vec4(base.rgb * light, base.a);
}
