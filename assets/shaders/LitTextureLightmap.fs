#version 330
#include "SurfaceFragment.glsl"

uniform sampler2D u_texture;
uniform sampler2D u_lightmap;

void main()
{
    // Textures repeat, so the light map's far edge would otherwise bleed into the near one.
    vec2 halfTexel = 0.5 / vec2(textureSize(u_lightmap, 0));
    vec3 light = textureLod(u_lightmap, clamp(surface.uv2, halfTexel, 1.0 - halfTexel), 0.0).rgb;
    fragColor = surface.color * texture(u_texture, surface.uv) * vec4(mix(light, vec3(1.0), u_fullyLit), 1.0);
}
