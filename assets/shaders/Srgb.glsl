vec3 srgbToLinear(vec3 color)
{
    return mix(color / 12.92, pow((color + 0.055) / 1.055, vec3(2.4)), step(0.04045, color));
}

vec3 linearToSrgb(vec3 color)
{
    return mix(color * 12.92, 1.055 * pow(color, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, color));
}

// Vertex colours arrive as sRGB bytes, not normalised.
vec4 bytesToLinear(vec4 bytes)
{
    return vec4(srgbToLinear(bytes.rgb / 255.0), bytes.a / 255.0);
}
