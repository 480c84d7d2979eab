// What a point of the volume looks like: its colour from channels, palette or mask, and the light on it.

uniform vec3 u_intensity_rgb;
uniform float u_intensity_alpha;
uniform mat4 u_colorMatrix; // Column i colours channel i; zeros switch it off.
uniform sampler2D u_colormap;

uniform int u_fillCarved;  // 0: masks hidden. 1: shown. 2: nothing else shown.
uniform float u_maskBlank; // Above 0, masks show where the data does not.
uniform bool u_overlapMask;
uniform uint u_overlapMaskID; // Where bit masks overlap, this one is on top.
uniform uint u_selectedMaskID;
uniform float u_time;
uniform vec3 u_maskColors[16];

uniform mat4 u_cameraTransform; // From the camera's coordinates to object coordinates.

struct Material
{
    vec3 color;     // At full brightness.
    float strength; // The display value of the strongest channel.
    float opacity;  // The palette's.
};

Display ReadColoredDisplay()
{
    Display display = ReadDisplay(vec4(u_intensity_rgb, u_intensity_alpha));
    // A channel that is switched off must not hide the others.
    vec4 switchedOn = sign(vec4(1) * u_colorMatrix);
    display.intensity *= Channels(max(switchedOn, 1e-12));
    return display;
}

// Below this data value a cell can be skipped.
Channels EmptyBelow(Display display, float strength)
{
#ifdef ROI
    if (u_fillCarved != 0 && u_maskBlank > 0)
        return Channels(0);
#endif
    return DataReaching(display, strength);
}

void ApplyMask(inout Material material, vec3 point)
{
    const float k_tint = 0.85;
    const float k_blankStrength = 0.5;

    uint label = u_fillCarved == 0 ? 0u : LabelAt(point);
    if (label == 0u)
    {
        material.strength = u_fillCarved == 2 ? 0 : material.strength;
        return;
    }

    uint topmost = (label & u_overlapMaskID) != 0u ? u_overlapMaskID : label;
    uint id = u_overlapMask ? uint(findLSB(topmost) + 1) : label;
    vec3 color = mix(u_maskColors[(id - 1u) % 16u], vec3(1), id == u_selectedMaskID ? 0.7 * u_time : 0);
    material.color = mix(material.color, color, k_tint);
    material.strength = max(material.strength, u_maskBlank > 0 ? k_blankStrength : 0);
}

Material MaterialAt(Display display, vec3 point)
{
    Channels value = DisplayValue(display, DataAt(point));
    Material material = Material(u_colorMatrix[0].rgb, MaxOf(value), 1);

#if defined(COLORMAP)
    vec4 mapped = PaletteColor(u_colormap, material.strength);
    material.color = mapped.rgb;
    material.opacity = mapped.a;
#elif defined(ZMAP)
    material.color = PaletteColor(u_colormap, BlockToVolume(point).z).rgb;
#elif defined(COLORRGB)
    material.color = min((u_colorMatrix * value).rgb / max(material.strength, 1e-6), 1);
#endif

#ifdef ROI
    ApplyMask(material, point);
#endif
    return material;
}

// The change of the windowed data over one voxel, along the object axes. It is taken from the corners of a cube
// that extends `reach` voxels to each side, which smooths the terraces of the voxel grid.
vec3 GradientAt(Display display, vec3 point, float reach)
{
    // Blocks do not overlap. At a face the difference becomes one-sided, which keeps its size and so shows no seam.
    vec3 voxel = 1.0 / textureSize(u_voxels, 0);
    vec3 low = clamp(point - reach * voxel, 0.5 * voxel, 1 - 0.5 * voxel);
    vec3 high = clamp(point + reach * voxel, 0.5 * voxel, 1 - 0.5 * voxel);

    Channels shown = DisplayValue(display, DataAt(point)) + 1e-6 * min(display.intensity, 1);
    Channels weights = shown / (MaxOf(shown) * WindowWidth(display));
    vec3 change = vec3(0);
    for (int corner = 0; corner < 8; ++corner)
    {
        vec3 side = vec3(corner & 1, corner >> 1 & 1, corner >> 2);
        change += (0.5 * side - 0.25) * dot(weights, DataAt(mix(low, high, side)));
    }
    return change / max((high - low) * u_map, 1e-20) * MinOf(voxel * u_map);
}

// A warm key light above the viewer's left shoulder, a cool one from the right, and a little from the eye.
vec3 Lit(vec3 color, vec3 gradient, vec3 viewDirection)
{
    const vec3 k_keyColor = vec3(0.68, 0.63, 0.56);
    const vec3 k_fillColor = vec3(0.13, 0.16, 0.22);

    mat3 camera = mat3(u_cameraTransform);
    vec3 key = normalize(camera * vec3(-0.5, 0.6, 0.62));
    vec3 fill = normalize(camera * vec3(0.8, -0.3, 0.4));
    vec3 normal = normalize(Nudged(gradient * 1e3) - 1e-6 * viewDirection);
    normal = faceforward(normal, viewDirection, normal);

    float facing = -dot(normal, viewDirection);
    vec3 diffuse = k_keyColor * max(dot(normal, key), 0) + k_fillColor * max(dot(normal, fill), 0);
    diffuse += 0.1 + 0.18 * facing;
    float highlight = pow(max(dot(normal, normalize(key - viewDirection)), 1e-6), 36);
    return min(color * diffuse + 0.22 * highlight, 1);
}
