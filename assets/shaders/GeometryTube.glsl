// A capped cone between two vertices, with as many sides as its apparent size deserves.
layout(lines) in;
layout(triangle_strip, max_vertices = 50) out;
#include "GeometryStage.glsl"

out vec3 v_position;
out vec3 v_normal;
out vec4 v_color;

const int k_mostSides = 12;
const int k_fewestSides = 4;
const float k_sidesPerRadian = 1500.0;

void emitOnRim(int end, vec3 outward, vec3 normal)
{
    vec3 position = gl_in[end].gl_Position.xyz + outward * g_size[end];
    v_position = position;
    v_normal = normal;
    v_color = g_color[end];
    emitAt(position);
}

vec3 around(mat2x3 rim, int step, int sides)
{
    float angle = 6.2831853 * float(step % sides) / float(sides);
    return rim * vec2(cos(angle), sin(angle));
}

void emitCap(int end, vec3 normal, mat2x3 rim, int sides)
{
    if (dot(normal, gl_in[end].gl_Position.xyz) >= 0.0)
        return;
    for (int i = 0; i < sides; ++i)
        emitOnRim(end, around(rim, i % 2 == 0 ? i / 2 : sides - (i + 1) / 2, sides), normal);
    EndPrimitive();
}

void main()
{
    vec3 start = gl_in[0].gl_Position.xyz;
    vec3 span = gl_in[1].gl_Position.xyz - start;
    float height = length(span);
    if (height == 0.0)
        return;

    vec3 axis = span / height;
    vec3 side = perpendicularTo(axis);
    mat2x3 rim = mat2x3(side, cross(axis, side));
    float nearest = length(start + axis * clamp(-dot(start, axis), 0.0, height));
    float wanted = k_sidesPerRadian * max(g_size[0], g_size[1]) / max(nearest, 1e-6);
    int sides = int(clamp(wanted, float(k_fewestSides), float(k_mostSides)));

    for (int i = 0; i <= sides; ++i)
    {
        vec3 outward = around(rim, i, sides);
        vec3 normal = normalize(outward * height + axis * (g_size[0] - g_size[1]));
        emitOnRim(0, outward, normal);
        emitOnRim(1, outward, normal);
    }
    EndPrimitive();

    if (sides > k_fewestSides)
    {
        emitCap(0, -axis, rim, sides);
        emitCap(1, axis, rim, sides);
    }
}
