#version 330

in vec3 v_direction;
uniform samplerCube u_cubemap;
uniform float u_brightness;
out vec4 fragColor;

void main()
{
    fragColor = vec4(u_brightness * texture(u_cubemap, v_direction).rgb, 1.0);
}
