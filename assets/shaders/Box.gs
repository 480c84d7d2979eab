#version 330 core
layout(points) in;
layout(triangle_strip, max_vertices = 12) out;

uniform mat4 u_P;
in mat3 g_axes[];
in vec4 g_color[];
out vec3 v_position;
flat out vec3 v_normal;
flat out vec4 v_color;

// Of each pair of opposite faces at most one is turned to the eye.
void main()
{
    vec3 centre = gl_in[0].gl_Position.xyz;
    for (int axis = 0; axis < 3; ++axis)
    {
        vec3 u = g_axes[0][(axis + 1) % 3];
        vec3 v = g_axes[0][(axis + 2) % 3];
        vec3 normal = faceforward(cross(u, v), centre, cross(u, v));
        vec3 middle = centre + g_axes[0][axis] * sign(dot(g_axes[0][axis], normal));
        if (dot(normal, middle) >= 0.0)
            continue;

        for (int corner = 0; corner < 4; ++corner)
        {
            v_position = middle + u * float(corner % 2 * 2 - 1) + v * float(corner / 2 * 2 - 1);
            v_normal = normalize(normal);
            v_color = g_color[0];
            gl_Position = u_P * vec4(v_position, 1.0);
            EmitVertex();
        }
        EndPrimitive();
    }
}
