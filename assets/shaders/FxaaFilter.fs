#version 330
// Fast approximate anti-aliasing: finds the direction of the edge through each pixel, and blurs along it only.

in vec2 v_uv;
out vec4 fragColor;

uniform sampler2D u_filterTexture;
uniform vec3 u_inverseFilterTextureSize;
uniform float u_fxaaSpanMax;   // The longest blur, in pixels.
uniform float u_fxaaReduceMin; // These two keep faint edges, and edges in bright areas, from getting a long one.
uniform float u_fxaaReduceMul;

const float k_leastContrast = 1.0 / 32.0;

vec4 Sample(vec2 pixels)
{
    return textureLod(u_filterTexture, v_uv + pixels * u_inverseFilterTextureSize.xy, 0.0);
}

// Edges are judged as the eye sees them, not in linear light.
float Luma(vec4 color)
{
    return sqrt(dot(color.rgb, vec3(0.2126, 0.7152, 0.0722)));
}

void main()
{
    vec4 centre = Sample(vec2(0.0));
    vec4 corners = vec4(Luma(Sample(vec2(-0.5, -0.5))), Luma(Sample(vec2(0.5, -0.5))),
                        Luma(Sample(vec2(-0.5, 0.5))), Luma(Sample(vec2(0.5, 0.5))));
    float darkest = min(Luma(centre), min(min(corners.x, corners.y), min(corners.z, corners.w)));
    float brightest = max(Luma(centre), max(max(corners.x, corners.y), max(corners.z, corners.w)));
    if (brightest - darkest < k_leastContrast)
    {
        fragColor = centre;
        return;
    }

    vec2 gradient = vec2(dot(corners, vec4(-1.0, 1.0, -1.0, 1.0)), dot(corners, vec4(-1.0, -1.0, 1.0, 1.0)));
    float reduce = max(dot(corners, vec4(0.25)) * u_fxaaReduceMul, u_fxaaReduceMin);
    vec2 along = vec2(gradient.y, -gradient.x) / (min(abs(gradient.x), abs(gradient.y)) + reduce);
    along = clamp(along, -u_fxaaSpanMax, u_fxaaSpanMax);

    vec4 narrow = 0.5 * (Sample(along / -6.0) + Sample(along / 6.0));
    vec4 wide = 0.5 * narrow + 0.25 * (Sample(along * -0.5) + Sample(along * 0.5));

    // A wide blur that leaves the neighbourhood's range has run into something else.
    float luma = Luma(wide);
    fragColor = luma < darkest || luma > brightest ? narrow : wide;
}
