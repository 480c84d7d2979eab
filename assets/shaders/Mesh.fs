#version 330

in vec3 v_position;
in vec3 v_setPosition;
in vec3 v_normal;
in vec3 v_color;
in vec2 v_uv;
in float v_painted;
flat in float v_layer;

uniform mat4 u_meshSetTransform;
uniform vec4 u_planeDirections[10];
uniform vec4 u_planePoints[10];
uniform int u_planeCount;
uniform float u_cutOffset; // How far, in the room, meshes reach past the planes.

uniform vec4 u_color;
uniform sampler3D u_texture;
uniform float u_hasTexture;
uniform float u_texLuminanceOff;
uniform float u_specularOff;

uniform vec3 u_eyePosition;
uniform vec3 u_sunDirection;
uniform vec3 u_sunLuminance;
uniform vec3 u_skyLuminance;
uniform float u_rimlight;

out vec4 fragColor;

const float k_shininess = 48.0;
const float k_gloss = 0.25;

bool IsCutAway()
{
    for (int i = 0; i < u_planeCount; ++i)
    {
        vec3 direction = u_planeDirections[i].xyz;
        float toRoom = length(mat3(u_meshSetTransform) * direction);
        if (dot(v_setPosition - u_planePoints[i].xyz, direction) * toRoom + u_cutOffset < 0.0)
            return true;
    }
    return false;
}

// The sun wraps around the surface and the sky's light comes from the viewer's side, so that no side is without shape.
vec3 Light(vec3 albedo, vec3 toEye)
{
    vec3 normal = dot(v_normal, v_normal) > 0.0 ? normalize(gl_FrontFacing ? v_normal : -v_normal) : toEye;
    float facing = clamp(dot(normal, toEye), 0.0, 1.0);
    float sun = 0.5 + 0.5 * dot(normal, u_sunDirection);
    vec3 diffuse = u_sunLuminance * sun * sun + u_skyLuminance * (0.25 + facing);

    float glint = pow(max(dot(normal, normalize(toEye + u_sunDirection)), 0.0), k_shininess);
    vec3 specular = (1.0 - u_specularOff) * k_gloss * glint * u_sunLuminance;
    return albedo * diffuse + specular + u_rimlight * pow(1.0 - facing, 3.0);
}

void main()
{
    // A triangle goes whole with any of its corners, as it will when the edit is kept.
    if (v_painted > 0.0 || IsCutAway())
        discard;

    bool isTextured = u_hasTexture > 0.5;
    vec3 color = isTextured ? textureLod(u_texture, vec3(v_uv, v_layer), 0.0).rgb : v_color;
    if (!isTextured || u_texLuminanceOff < 0.5)
        color = Light(color, normalize(u_eyePosition - v_position));
    fragColor = vec4(color, u_color.a);
}
