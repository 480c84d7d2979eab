#version 330 core
#include "GeometryTube.glsl"
