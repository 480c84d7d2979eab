// What all renders share: the ray of this pixel through one block, and a march along it that skips empty space.
//
// Blocks are drawn front to back, and each puts its light beneath what the target holds already. Object coordinates
// have the block's centre as origin; "block coordinates" run from 0 to 1 across it.

// Where a shader can read its own pixel, blocks follow one another with no barrier between them.
#extension GL_EXT_shader_framebuffer_fetch : enable

#ifdef GL_EXT_shader_framebuffer_fetch
layout(location = 0) inout vec4 o_color;
vec4 ReadTarget() { return o_color; }
#else
layout(location = 0) out vec4 o_color;
uniform sampler2D u_texture;
vec4 ReadTarget() { return texelFetch(u_texture, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef COLORRGB
#define Channels vec4
#else
#define Channels float
#endif

#include "DVR/Display.glsl"
#include "DVR/Labels.glsl"

in vec2 v_view;

// ---------------------------------------------------------------------------------------------------------------------
// The data

uniform sampler3D u_voxels;

uniform float u_intensity;
uniform float u_contrast;
uniform vec2 u_threshold;
uniform vec2 u_select;
uniform vec4 u_channelContrasts;
uniform vec4 u_channelThresholdsLow;
uniform vec4 u_channelThresholdsHigh;
uniform vec4 u_channelWindowsLow;
uniform vec4 u_channelWindowsHigh;

// With several channels, their own parameters narrow the global ones.
Display ReadDisplay(vec4 channelIntensities)
{
#ifdef COLORRGB
    vec4 thresholdHigh = min(u_channelThresholdsHigh, u_threshold.y);
    vec4 windowHigh = min(u_channelWindowsHigh, u_select.y);
    return Display(u_intensity * channelIntensities, u_contrast * u_channelContrasts,
                   min(max(u_channelThresholdsLow, u_threshold.x), thresholdHigh), thresholdHigh,
                   min(max(u_channelWindowsLow, u_select.x), windowHigh), windowHigh);
#else
    return Display(u_intensity, u_contrast, u_threshold.x, u_threshold.y, u_select.x, u_select.y);
#endif
}

// A coarser level stores the mean of the voxels beneath it. Its value map gives, per channel, the value that shows
// about what they would; at u_valueMapEnd each channel reaches the last of the map's entries, and beyond it the
// value keeps that entry's proportion. An end of 0 draws the channel as stored.
uniform sampler3D u_valueMap;
uniform vec4 u_valueMapEnd;

const float k_valueMapEntries = 256;

vec4 ValueMapAt(vec4 along)
{
    vec4 coordinate = (min(along, 1) * (k_valueMapEntries - 1) + 0.5) / k_valueMapEntries;
#ifdef COLORRGB
    return vec4(textureLod(u_valueMap, vec3(coordinate.r, 0.5, 0.5), 0).r,
                textureLod(u_valueMap, vec3(coordinate.g, 0.5, 0.5), 0).g,
                textureLod(u_valueMap, vec3(coordinate.b, 0.5, 0.5), 0).b,
                textureLod(u_valueMap, vec3(coordinate.a, 0.5, 0.5), 0).a);
#else
    return vec4(textureLod(u_valueMap, vec3(coordinate.r, 0.5, 0.5), 0).r);
#endif
}

Channels Drawn(Channels stored)
{
    vec4 end = vec4(u_valueMapEnd);
    if (MaxOf(end) <= 0)
        return stored;
    vec4 along = vec4(stored) / max(end, 1e-30);
    vec4 drawn = mix(vec4(stored), ValueMapAt(along) * max(along, 1), greaterThan(end, vec4(0)));
#ifdef COLORRGB
    return drawn;
#else
    return drawn.r;
#endif
}

Channels DataAt(vec3 point)
{
    return Drawn(Channels(textureLod(u_voxels, point, 0)));
}

// ---------------------------------------------------------------------------------------------------------------------
// The ray

uniform mat4 u_IWVP;
uniform vec3 u_map;         // Half the block's extent.
uniform vec3 u_occupiedMin; // Block coordinates outside which nothing shows.
uniform vec3 u_occupiedMax;
uniform sampler2D u_depth;

uniform vec4 u_planeList[10];
uniform int u_planeSize;

uniform bool u_useHeadClipping;
uniform vec3 u_headPosition;
uniform float u_headClippingRadius; // In the world.
uniform float u_scale;              // World units to one object unit.

struct Ray
{
    vec3 origin; // On the near plane, in object coordinates.
    vec3 direction;
    vec2 span;   // The distances between which it is to be sampled.
    bool capped; // Whether it starts on a face that cuts through the data, and not at the previous block.
};

vec3 ObjectToBlock(vec3 point)
{
    return 0.5 + 0.5 * point / u_map;
}

vec2 Overlap(vec2 a, vec2 b)
{
    return vec2(max(a.x, b.x), min(a.y, b.y));
}

// With no component zero, so that it can be divided by.
vec3 Nudged(vec3 direction)
{
    return mix(direction, vec3(1e-20), lessThan(abs(direction), vec3(1e-20)));
}

vec2 SpanInBox(vec3 origin, vec3 direction, vec3 low, vec3 high)
{
    vec3 slowness = 1 / Nudged(direction);
    vec3 toLow = (low - origin) * slowness;
    vec3 toHigh = (high - origin) * slowness;
    return vec2(MaxOf(min(toLow, toHigh)), MinOf(max(toLow, toHigh)));
}

vec2 SpanBeforePlane(Ray ray, vec4 plane)
{
    const float k_far = 1e30;
    float height = dot(plane, vec4(ray.origin, 1));
    float climb = dot(plane.xyz, ray.direction);
    if (climb == 0)
        return height >= 0 ? vec2(-k_far, k_far) : vec2(k_far, -k_far);
    return climb > 0 ? vec2(-height / climb, k_far) : vec2(-k_far, -height / climb);
}

float DistanceOutOfHead(Ray ray)
{
    float radius = u_useHeadClipping ? u_headClippingRadius / u_scale : 0;
    vec3 toHead = u_headPosition - ray.origin;
    float along = dot(toHead, ray.direction);
    float inside = radius * radius - (dot(toHead, toHead) - along * along);
    return radius > 0 && inside > 0 ? along + sqrt(inside) : 0;
}

// `depth` is where the scene stops the ray: 0 at the near plane, 1 at the far one.
Ray CastRay(float depth)
{
    // The line stays homogeneous until the end, because a far plane has little precision left or none.
    vec4 onLine = u_IWVP * vec4(v_view, 0, 1);
    vec4 perDepth = u_IWVP[2];
    vec4 first = onLine - perDepth;
    vec4 last = onLine + perDepth * (2 * depth - 1);

    Ray ray;
    ray.origin = first.xyz / first.w;
    ray.direction = normalize(perDepth.xyz * onLine.w - onLine.xyz * perDepth.w);
    vec2 kept = vec2(0, dot(last.xyz / max(last.w, 1e-12) - ray.origin, ray.direction));

    vec3 origin = ObjectToBlock(ray.origin);
    vec3 direction = 0.5 * ray.direction / u_map;
    vec3 volumeDirection = direction * (u_bbMax - u_bbMin);
    kept = Overlap(kept, SpanInBox(BlockToVolume(origin), volumeDirection, vec3(0), vec3(1)));
    kept.x = max(kept.x, DistanceOutOfHead(ray));
#ifdef ROI
    kept = Overlap(kept, SpanInBox(BlockToRegion(origin), mat3(u_roiITransform) * volumeDirection, vec3(0), vec3(1)));
#endif
#ifdef CUT_PLANE
    for (int i = 0; i < u_planeSize; ++i)
        kept = Overlap(kept, SpanBeforePlane(ray, u_planeList[i]));
#endif

    vec2 inBlock = SpanInBox(origin, direction, u_occupiedMin, u_occupiedMax);
    ray.span = Overlap(kept, inBlock);
    ray.capped = kept.x > inBlock.x - 1e-3 * MinOf(u_map);
    return ray;
}

float SceneDepth()
{
    return texelFetch(u_depth, ivec2(gl_FragCoord.xy), 0).r;
}

// ---------------------------------------------------------------------------------------------------------------------
// The march

uniform float u_stride;      // Voxels from one sample to the next.
uniform sampler3D u_voxelsG; // The highest value that can be sampled within each cell of the block.
uniform sampler2D u_noise;

const float k_cellSize = 8;

// Once a ray has found an occupied cell it takes this many samples, wherever that cell ends. Neighbouring rays so
// stay in step, which is worth more than the few samples wasted.
const float k_runLength = 8;

// The span is divided evenly, so that a uniform medium is exactly as dense however it is cut into blocks.
struct March
{
    vec3 first; // Sample 0, in block coordinates.
    vec3 step;
    float stepLength; // In object units.
    float count;
};

// Each sample lies `phase`, from 0 to 1, into its step.
March PlanMarch(Ray ray, float phase)
{
    vec3 direction = 0.5 * ray.direction / u_map;
    float span = max(ray.span.y - ray.span.x, 0);

    March march;
    march.count = ceil(span * length(direction * textureSize(u_voxels, 0)) / max(u_stride, 0.1));
    march.stepLength = span / max(march.count, 1);
    march.step = direction * march.stepLength;
    march.first = ObjectToBlock(ray.origin + ray.direction * ray.span.x) + march.step * phase;
    return march;
}

vec3 SamplePoint(March march, float index)
{
    return march.first + march.step * index;
}

// A phase that turns the rings of regular sampling into fine grain.
float BlueNoise()
{
    return texelFetch(u_noise, ivec2(gl_FragCoord.xy) & 63, 0).r;
}

// The first sample from `index` on whose cell holds data of at least `floorValue`; past the end if there is none.
float SkipEmptyCells(March march, float index, Channels floorValue)
{
    vec3 cellsPerBlock = textureSize(u_voxels, 0) / k_cellSize;
    vec3 first = march.first * cellsPerBlock;
    vec3 stride = Nudged(march.step * cellsPerBlock);
    vec3 samplesPerCell = 1 / stride;
    vec3 exitSide = step(0, stride) - first;
    vec3 lastCell = textureSize(u_voxelsG, 0) - 1;

    bool empty;
    do
    {
        vec3 cell = floor(first + stride * index);
        Channels peak = Drawn(Channels(texelFetch(u_voxelsG, ivec3(clamp(cell, vec3(0), lastCell)), 0)));
        empty = MaxOf(peak - floorValue) < 0;
        index = empty ? max(index + 1, ceil(MinOf((cell + exitSide) * samplesPerCell))) : index;
    } while (empty && index < march.count);
    return index;
}
