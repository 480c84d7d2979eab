#version 330 core
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
#include "GeometryStage.glsl"

out vec3 v_position;
flat out vec4 v_sphere;
flat out vec4 v_color;

// A square that touches the front of the sphere and covers its silhouette. The fragment stage casts the rays.
void main()
{
    vec3 centre = gl_in[0].gl_Position.xyz;
    float radius = g_size[0];
    float distance = length(centre);
    if (distance <= radius)
        return;

    vec3 forward = centre / distance;
    vec3 right = perpendicularTo(forward);
    mat2x3 square = mat2x3(right, cross(right, forward)) * radius * sqrt((distance - radius) / (distance + radius));
    for (int corner = 0; corner < 4; ++corner)
    {
        vec3 position = centre - forward * radius + square * k_quadCorners[corner];
        v_position = position;
        v_sphere = vec4(centre, radius);
        v_color = g_color[0];
        emitAt(position);
    }
}
