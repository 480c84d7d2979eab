#version 330 core
#include "WidgetVertex.glsl"

void main()
{
    placeQuad();
}
