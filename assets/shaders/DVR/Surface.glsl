// The lit surface on which the display value first reaches a fixed level. Brightness, window and threshold move it.

#include "DVR/RayCast.glsl"
#include "DVR/Material.glsl"

const float k_level = 0.3;
const int k_refinements = 5;

bool IsInside(Display display, vec3 point)
{
    Material material = MaterialAt(display, point);
    return material.strength * step(0.05, material.opacity) >= k_level;
}

// The index of the first sample inside; past the end if there is none.
float FindFirstInside(Display display, March march)
{
    Channels emptyBelow = EmptyBelow(display, k_level);
    float index = 0;
    bool inside = false;
    do
    {
        index = SkipEmptyCells(march, index, emptyBelow);
        float runEnd = min(index + k_runLength, march.count);
        if (index < runEnd)
        {
            do
            {
                inside = IsInside(display, SamplePoint(march, index));
                index += inside ? 0 : 1;
            } while (!inside && index < runEnd);
        }
    } while (!inside && index < march.count);
    return index;
}

// Bisects the step that ends at sample `inside`.
float RefineCrossing(Display display, March march, float inside)
{
    float outside = inside - 1;
    for (int i = 0; i < k_refinements; ++i)
    {
        float middle = 0.5 * (outside + inside);
        bool hit = IsInside(display, SamplePoint(march, middle));
        inside = hit ? middle : inside;
        outside = hit ? outside : middle;
    }
    return inside;
}

void main()
{
    vec4 front = ReadTarget();
    Display display = ReadColoredDisplay();

    // Samples lie at the ends of the steps, so the last one is on the face where the next block takes over.
    Ray ray = CastRay(SceneDepth());
    March march = PlanMarch(ray, 1);
    march.count = front.a > 0 ? 0 : march.count;

    o_color = front;
    float index = FindFirstInside(display, march);
    if (index >= march.count)
        return;

    float crossing = RefineCrossing(display, march, index);
    vec3 point = SamplePoint(march, crossing);
    Material material = MaterialAt(display, point);

    // A cut through solid matter is no surface of the data: it shows the values themselves.
    bool onCut = ray.capped && crossing < -0.95;
    vec3 lit = Lit(material.color, GradientAt(display, point, 2), ray.direction);
    o_color = vec4(onCut ? material.color * material.strength : lit, 1);
}
