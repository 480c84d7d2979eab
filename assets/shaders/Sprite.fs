#version 330 core
#include "Widget.glsl"

void main()
{
    paint(react(ownColor()), u_color.a);
}
