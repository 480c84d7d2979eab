// The volume as a cloud that glows and absorbs, or under MAXPROJECTION as the brightest point of each ray.

#include "DVR/RayCast.glsl"
#include "DVR/Material.glsl"

uniform float u_opacity;
uniform float u_opticalUnit; // The length, in object units, that the densities below refer to.
uniform bool u_distanceFade;

// A ray ends when so little of what lies behind could show.
const float k_opaque = 0.985;

// Weaker data is not worth a sample.
const float k_faintest = 1.0 / 256;

// These two options are blended onto the scene by their alpha; all else is premultiplied.
#if defined(EMISSION) || defined(IMPROVED_EMISSION_MODEL)
vec4 Unpack(vec4 pixel) { return vec4(pixel.rgb * pixel.a, pixel.a); }
vec4 Pack(vec4 light) { return vec4(light.rgb / max(light.a, 1e-6), light.a); }
#else
vec4 Unpack(vec4 pixel) { return pixel; }
vec4 Pack(vec4 light) { return light; }
#endif

// Extinction over one optical unit. It grows faster than the value, so that background does not bury structure.
float Density(float strength)
{
#if defined(EMISSION)
    return 0.09 * strength * sqrt(strength);
#elif defined(IMPROVED_EMISSION_MODEL)
    return 0.006 * strength * sqrt(strength) * max(u_opacity, 1);
#elif defined(CINEMATIC)
    return 2.5 * strength * strength * strength;
#else
    return 0.55 * strength * strength;
#endif
}

// Blocks are drawn up to 7 world units from the head; this lets them thin out before that.
float DistanceFade(vec3 point)
{
    float fromHead = distance((2 * point - 1) * u_map, u_headPosition) * u_scale;
    return u_distanceFade ? clamp((7 - fromHead) / 4, 0, 1) : 1;
}

Material ShadedMaterialAt(Display display, Ray ray, vec3 point)
{
    Material material = MaterialAt(display, point);
    material.opacity *= DistanceFade(point);

#if !defined(COLORMAP) && !defined(MAXPROJECTION) && !defined(IMPROVED_EMISSION_MODEL) && !defined(CINEMATIC)
    // Weak matter is dark, which shades folds and rims at no cost. The denser it is made, the weaker is the matter in
    // which rays end, so that has to be brighter.
    material.color *= min(1.25 * material.strength * sqrt(material.strength * sqrt(max(u_opacity, 1))) + 0.04, 1);
#endif

#if defined(GRAD) || defined(DIFF)
    vec3 gradient = GradientAt(display, point, 1.25);
    float edge = min(length(gradient) * 16, 1);
#endif
#ifdef GRAD
    // Inside uniform matter a gradient is only noise, and there is no surface to light.
    material.color = mix(material.color, Lit(material.color, gradient, ray.direction), edge);
#endif
#ifdef DIFF
    material.opacity *= edge * edge;
#endif
    return material;
}

// Adds one step of `depth` optical units behind the light gathered so far.
void Gather(inout vec4 light, Material material, float depth)
{
#if defined(MAXPROJECTION)
    float strength = material.strength * material.opacity;
#if defined(COLORMAP) || defined(ZMAP)
    light = strength > light.a ? vec4(material.color * sqrt(strength), strength) : light;
#else
    light = max(light, vec4(material.color, 1) * strength);
#endif
#else
    float absorbed = 1 - exp(-Density(material.strength) * material.opacity * u_opacity * depth);
#ifdef IMPROVED_EMISSION_MODEL
    // Each colour saturates by itself and hides no other, as in a fluorescent specimen.
    light += (1 - light) * vec4(material.color, MaxOf(material.color)) * absorbed;
#else
    light += (1 - light.a) * vec4(material.color, 1) * absorbed;
#endif
#endif
}

bool IsSaturated(vec4 light)
{
#if defined(IMPROVED_EMISSION_MODEL) || defined(MAXPROJECTION)
    return MinOf(light.rgb) > k_opaque;
#else
    return light.a > k_opaque;
#endif
}

void main()
{
    vec4 light = Unpack(ReadTarget());
    Display display = ReadColoredDisplay();
    Channels emptyBelow = EmptyBelow(display, k_faintest);

    Ray ray = CastRay(SceneDepth());
    March march = PlanMarch(ray, BlueNoise());
    float depth = march.stepLength / u_opticalUnit;

    // Each loop tests at its foot, as a software rasteriser runs the body once more after a test at the head fails.
    float index = 0;
    if (march.count > 0 && !IsSaturated(light))
    {
        do
        {
            index = SkipEmptyCells(march, index, emptyBelow);
            float runEnd = min(index + k_runLength, march.count);
            if (index < runEnd)
            {
                do
                    Gather(light, ShadedMaterialAt(display, ray, SamplePoint(march, index)), depth);
                while (++index < runEnd && !IsSaturated(light));
            }
        } while (index < march.count && !IsSaturated(light));
    }
    o_color = Pack(light);
}
