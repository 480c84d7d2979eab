// A thin slab as its brightest display value in each channel, uncoloured. Slice.fs colours it.
//
// A single channel comes as grey; with u_useZMap, green is instead the height in the volume.

#include "DVR/RayCast.glsl"

uniform vec4 u_intensity_rgba;
uniform float u_useZMap;

void main()
{
    vec4 front = ReadTarget();
    Display display = ReadDisplay(u_intensity_rgba);
    March march = PlanMarch(CastRay(1), 0.5);

    Channels brightest = Channels(0);
    for (float index = 0; index < march.count; ++index)
        brightest = max(brightest, DisplayValue(display, DataAt(SamplePoint(march, index))));

#ifdef COLORRGB
    o_color = max(front, brightest);
#else
    float green = u_useZMap > 0.5 ? BlockToVolume(march.first).z : brightest;
    o_color = march.count > 0 && brightest >= front.r ? vec4(brightest, green, brightest, 1) : front;
#endif
}
