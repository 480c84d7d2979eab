// From data values to display values, both 0 to 1. `Channels` is float or vec4, as the including file defines it.

// Half a 16-bit step. It absorbs the rounding of limits that were stored as logarithms.
const float k_tolerance = 0.5 / 65535;

struct Display
{
    Channels intensity;
    Channels contrast;
    Channels thresholdLow;
    Channels thresholdHigh;
    Channels windowLow;
    Channels windowHigh;
};

Channels WindowWidth(Display display)
{
    return max(display.windowHigh - display.windowLow, 1e-12);
}

Channels DisplayValue(Display display, Channels data)
{
    data = clamp(data, 0, 1);
    Channels passes = step(display.thresholdLow - k_tolerance, data) * step(data, display.thresholdHigh + k_tolerance);
    Channels windowed = clamp((data - display.windowLow) / WindowWidth(display), 1e-30, 1);
    return min(passes * display.intensity * pow(windowed, display.contrast), 1);
}

// No data below this reaches the display value `level`.
Channels DataReaching(Display display, float level)
{
    Channels windowed = pow(level / display.intensity, 1 / display.contrast);
    return max(display.windowLow + WindowWidth(display) * windowed, display.thresholdLow - k_tolerance);
}

vec4 PaletteColor(sampler2D palette, float level)
{
    return textureLod(palette, vec2(0.5, 1 - level), 0);
}

float MaxOf(float value) { return value; }
float MaxOf(vec3 values) { return max(max(values.x, values.y), values.z); }
float MaxOf(vec4 values) { return max(MaxOf(values.xyz), values.w); }
float MinOf(vec3 values) { return min(min(values.x, values.y), values.z); }
