#version 330

uniform vec4 u_highlightColor;
uniform float u_mode;

out vec4 fragColor;

void main()
{
    fragColor = vec4(u_highlightColor.rgb * mix(0.25, 1.0, u_mode), u_highlightColor.a);
}
