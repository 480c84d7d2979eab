uniform mat4 u_P;
in float g_size[];
in vec4 g_color[];

const vec2 k_quadCorners[4] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1));

// About a pixel, in radians. Points and lines that were thinner would break up.
const float k_smallestAngle = 0.0009;

float visibleSize(int vertex)
{
    return max(g_size[vertex], k_smallestAngle * length(gl_in[vertex].gl_Position.xyz));
}

vec3 perpendicularTo(vec3 direction)
{
    return normalize(cross(direction, abs(direction.y) < 0.9 ? vec3(0, 1, 0) : vec3(1, 0, 0)));
}

void emitAt(vec3 viewPosition)
{
    gl_Position = u_P * vec4(viewPosition, 1.0);
    EmitVertex();
}
