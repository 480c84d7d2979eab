#include "Surface.glsl"

in vec3 a_pos;
in vec3 a_normal; // Bytes, unscaled; zero if the mesh has none.
in vec3 a_color;
in float a_alpha;
in vec2 a_uv;
in vec2 a_uv2;

uniform mat4 u_VP;

out SURFACE_BLOCK surface;

void EmitSurface(mat4 world, vec4 color)
{
    // The cofactors turn normals as the inverse transpose does, and exist for a flattened model too.
    mat3 m = mat3(world);
    vec3 normal = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1])) * a_normal * sign(determinant(m));

    vec4 position = world * vec4(a_pos, 1.0);
    surface.position = position.xyz;
    surface.normal = dot(normal, normal) > 0.0 ? normalize(normal) : vec3(0.0, 0.0, 1.0);
    surface.color = color * vec4(a_color, a_alpha);
    surface.uv = a_uv;
    surface.uv2 = a_uv2;
    gl_Position = u_VP * position;
}
