#version 450
// Sweeps a brush along a Catmull-Rom spline through a stroke's nodes: a flat ribbon, or a square tube with one
// invocation for each wall. The first and the last segment also draw the stroke's ends, which adjacency leaves out.

layout(lines_adjacency, invocations = 4) in;
layout(triangle_strip, max_vertices = 28) out;

const int k_plane = 0;
const int k_maxPieces = 8;

uniform mat4 u_WVP;
uniform int u_brushMode;
uniform int u_smoothing; // Pieces per segment.
uniform int u_lastPoint; // The last segment.

in float g_size[];
in vec3 g_normal[];
in vec4 g_color[];
out vec3 v_position;
out vec4 v_color;

// The brush at one place. `side` and `up` reach from its centre to its edges.
struct Section
{
    vec3 centre;
    vec3 side;
    vec3 up;
    vec4 color;
};

vec3 Node(int i)
{
    return gl_in[i].gl_Position.xyz;
}

vec3 Direction(vec3 wanted, vec3 fallback)
{
    return normalize(dot(wanted, wanted) > 1e-24 ? wanted : fallback);
}

Section MakeSection(vec3 centre, vec3 tangent, vec3 normal, float size, vec4 color)
{
    tangent = Direction(tangent, Node(3) - Node(0) + vec3(1e-9, 0, 0));
    vec3 anySide = cross(tangent, abs(tangent.z) < 0.9 ? vec3(0, 0, 1) : vec3(1, 0, 0));
    vec3 side = Direction(cross(tangent, normal), anySide);
    return Section(centre, side * size, cross(side, tangent) * size, color);
}

Section AtEnd(int node, vec3 tangent)
{
    return MakeSection(Node(node), tangent, g_normal[node], g_size[node], g_color[node]);
}

// From node 1 to node 2.
Section OnSpline(float t)
{
    vec3 b = 0.5 * (Node(2) - Node(0));
    vec3 c = Node(0) - 2.5 * Node(1) + 2.0 * Node(2) - 0.5 * Node(3);
    vec3 d = 1.5 * (Node(1) - Node(2)) + 0.5 * (Node(3) - Node(0));
    return MakeSection(Node(1) + t * (b + t * (c + t * d)), b + t * (2.0 * c + 3.0 * t * d),
                       mix(g_normal[1], g_normal[2], t), mix(g_size[1], g_size[2], t), mix(g_color[1], g_color[2], t));
}

void Emit(Section section, vec2 corner)
{
    v_position = section.centre + corner.x * section.side + corner.y * section.up;
    v_color = section.color;
    gl_Position = u_WVP * vec4(v_position, 1.0);
    EmitVertex();
}

void EmitWall(Section section)
{
    const vec2 corners[] = vec2[](vec2(-1, 1), vec2(1, 1), vec2(1, -1), vec2(-1, -1), vec2(-1, 1));
    Emit(section, u_brushMode == k_plane ? vec2(-1, 0) : corners[gl_InvocationID]);
    Emit(section, u_brushMode == k_plane ? vec2(1, 0) : corners[gl_InvocationID + 1]);
}

void main()
{
    if (u_brushMode == k_plane && gl_InvocationID > 0)
        return;

    // A wall that runs into the centre closes its quarter of the tube.
    if (gl_PrimitiveIDIn == 0)
    {
        Section first = AtEnd(0, Node(1) - Node(0));
        Emit(first, vec2(0));
        EmitWall(first);
    }

    int pieces = clamp(u_smoothing, 1, k_maxPieces);
    // Short strokes repeat their last node, and a spline between two equal nodes would loop.
    for (int i = 0; i <= (Node(1) == Node(2) ? 0 : pieces); ++i)
        EmitWall(OnSpline(float(i) / float(pieces)));

    if (gl_PrimitiveIDIn == u_lastPoint)
    {
        Section last = AtEnd(3, Node(3) - Node(2));
        EmitWall(last);
        Emit(last, vec2(0));
    }
    EndPrimitive();
}
