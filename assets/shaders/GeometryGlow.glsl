// A solid core that fades out towards `distance` 1.
vec4 glow(vec4 color, float distance)
{
    float alpha = color.a * (1.0 - smoothstep(0.5, 1.0, distance));
    if (alpha < 0.02)
        discard;
    return vec4(color.rgb, alpha);
}
