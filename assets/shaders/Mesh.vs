#version 330
// A project's surface meshes. The cut planes are in set coordinates; see MeshSet.

#include "Srgb.glsl"

in vec3 a_pos;
in vec4 a_normal; // Times 127, and the tag byte: the material's layer, negative if the vertex is painted.
in vec3 a_color;
in vec2 a_uv;

uniform mat4 u_WVP;
uniform mat4 u_W;
uniform mat4 u_meshSetTransform;
uniform int u_planeCount;
uniform vec4 u_color;
uniform float u_hasColor;
uniform float u_mtlCount;

out vec3 v_position;
out vec3 v_setPosition;
out vec3 v_normal;
out vec3 v_color;
out vec2 v_uv;
out float v_painted;
flat out float v_layer;

void main()
{
    gl_Position = u_WVP * vec4(a_pos, 1.0);
    vec4 world = u_W * vec4(a_pos, 1.0);
    v_position = world.xyz;
    v_setPosition = u_planeCount > 0 ? (inverse(u_meshSetTransform) * world).xyz : vec3(0.0);

    // The cofactors turn normals as the inverse transpose does. At unit scale they cannot underflow.
    mat3 m = mat3(u_W) / length(u_W[0].xyz);
    mat3 cofactors = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    v_normal = sign(dot(m[0], cofactors[0])) * (cofactors * a_normal.xyz) / 127.0;

    v_color = srgbToLinear(u_hasColor > 0.5 ? a_color / 255.0 : u_color.rgb);
    v_painted = float(a_normal.w < 0.0);

    // Models have v = 0 at the bottom of an image, and textures begin with its top.
    v_uv = vec2(a_uv.x, 1.0 - a_uv.y);
    float layers = max(u_mtlCount, 1.0);
    v_layer = (clamp(a_normal.w, 0.0, layers - 1.0) + 0.5) / layers;
}
