#version 330 core
#include "GeometryVertex.glsl"
