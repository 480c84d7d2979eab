#version 330 core
#include "WidgetToggle.glsl"

void main()
{
    float fromCentre = length(pointInBox());
    paintToggle(fromCentre - halfBox() + 0.5, fromCentre - 0.38 * halfBox());
}
