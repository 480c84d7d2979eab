// What the vertex stages of the model materials hand to their fragment stages.
#define SURFACE_BLOCK Surface { vec3 position; vec3 normal; vec4 color; vec2 uv; vec2 uv2; }
