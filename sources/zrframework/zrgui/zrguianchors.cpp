/*
 * Works out rectangles from anchors and converts between GUI units, points and pixels.
 * ResolveAnchors runs one Extent per axis through several passes over the anchors, since each pass
 * builds on what the earlier ones have fixed; centring comes last because it moves a finished
 * extent without changing its length. An axis that no anchor mentions stays at 0 to 0 and does not
 * take the parent's size.
 */
#include "zrframework/zrgui/zrguianchors.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>

namespace
{
constexpr float k_pointsPerInch = 72.0f;

/// One axis of a rectangle under construction. It starts at the left, or at the top, and grows in `direction`.
struct Extent
{
    // The direction is 1 for x and -1 for y, whose end lies below its start; multiplying by it
    // keeps lengths positive on both axes.
    float parentStart, parentEnd, direction, unitsPerPoint;
    float start = 0.0f, end = 0.0f;
    bool hasStart = false, hasEnd = false;

    float GetLength() const { return (end - start) * direction; }

    float ToUnits(const GUIAnchor& anchor) const
    {
        switch (anchor.unit)
        {
        case GUIAnchorUnit::Relative:
            // For y from 1 down to -1, 25 percent is (-1 - 1) * -1 * 25 * 0.01 = 0.5 units.
            return (parentEnd - parentStart) * direction * anchor.value * 0.01f;
        case GUIAnchorUnit::Points:
            return anchor.value * unitsPerPoint;
        default:
            return anchor.value;
        }
    }

    float FromStart(const GUIAnchor& anchor) const { return parentStart + direction * ToUnits(anchor); }
    float FromEnd(const GUIAnchor& anchor) const { return parentEnd - direction * ToUnits(anchor); }

    void SetStart(float position)
    {
        start = position;
        hasStart = true;
    }

    void SetEnd(float position)
    {
        end = position;
        hasEnd = true;
    }

    /// Moves whichever edge is still free.
    void Stretch(float length)
    {
        // With both edges set neither branch runs, so left and right together overrule a width.
        if (!hasEnd)
            end = start + direction * length;
        else if (!hasStart)
            start = end - direction * length;
    }

    void SetLength(const GUIAnchor& anchor)
    {
        if (!hasStart && !hasEnd)
            SetStart(parentStart);
        Stretch(ToUnits(anchor));
        // Marks the axis as settled, so a further size anchor or an aspect leaves it alone.
        hasStart = hasEnd = true;
    }

    void CentreOn(float centre)
    {
        const float span = end - start;
        start = centre - span / 2;
        end = start + span;
    }
};

/// The kinds of anchor that place a point on each side: x's start and end, then y's start and end.
using SideKinds = std::array<GUIAnchorKind, 4>;

/// Calls `place(axis, position, isStart)` for each anchor of `kinds`, the position measured from its own side.
template <typename Place>
void PlaceSides(std::span<const GUIAnchor> anchors, Extent& x, Extent& y, const SideKinds& kinds, Place place)
{
    for (const GUIAnchor& anchor : anchors)
    {
        const auto side = std::find(kinds.begin(), kinds.end(), anchor.kind);
        if (side == kinds.end())
            continue;
        // Bottom is index 3: the second pair means y, and the odd place means its end.
        const auto index = side - kinds.begin();
        Extent& axis = index < 2 ? x : y;
        const bool isStart = index % 2 == 0;
        place(axis, isStart ? axis.FromStart(anchor) : axis.FromEnd(anchor), isStart);
    }
}
} // namespace

GUIViewport GUIViewport::ForTarget(const glm::ivec2& size, const glm::ivec2& dpi)
{
    // A size of zero would otherwise lead to divisions by zero, here and in GetUnitsPerPixel.
    const glm::ivec2 pixels = glm::max(size, 1);
    // At 96 dpi a pixel is 72 / 96 = 0.75 points; without a positive dpi it counts as one point.
    const auto pointsPerPixel = [](int dotsPerInch) { return dotsPerInch > 0 ? k_pointsPerInch / dotsPerInch : 1.0f; };
    return {1.0f, float(pixels.x) / pixels.y, pixels.x, pixels.y, pointsPerPixel(dpi.x), pointsPerPixel(dpi.y)};
}

glm::mat4 GUIViewport::GetProjection() const
{
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / (halfHeight * aspect), 1.0f / halfHeight, 1.0f));
}

glm::vec2 GUIViewport::GetUnitsPerPixel() const { return {aspect * 2 * halfHeight / width, 2 * halfHeight / height}; }

GUIRect GUIRect::Around(const glm::vec2& centre, const glm::vec2& halfSize)
{
    return {centre.x - halfSize.x, centre.y + halfSize.y, centre.x + halfSize.x, centre.y - halfSize.y};
}

bool GUIRect::Contains(const glm::vec2& point) const
{
    return left < point.x && point.x < right && bottom < point.y && point.y < top;
}

bool GUIRect::Touches(const GUIRect& other) const
{
    return left <= other.right && other.left <= right && bottom <= other.top && other.bottom <= top;
}

GUIRect GUIRect::ClippedTo(const GUIRect& other) const
{
    const float clippedLeft = std::max(left, other.left);
    const float clippedBottom = std::max(bottom, other.bottom);
    // Disjoint rectangles collapse instead of turning inside out: 0 to 1 clipped to 2 to 3 becomes
    // 2 to 2, in which Contains finds no point.
    return {clippedLeft, std::max(clippedBottom, std::min(top, other.top)),
            std::max(clippedLeft, std::min(right, other.right)), clippedBottom};
}

GUIRect ResolveAnchors(std::span<const GUIAnchor> anchors, const GUIRect& parent, const glm::vec2& unitsPerPoint)
{
    using enum GUIAnchorKind;
    Extent x{parent.left, parent.right, 1.0f, unitsPerPoint.x};
    Extent y{parent.top, parent.bottom, -1.0f, unitsPerPoint.y};

    PlaceSides(anchors, x, y, {Left, Right, Top, Bottom}, [](Extent& axis, float position, bool isStart) {
        isStart ? axis.SetStart(position) : axis.SetEnd(position);
    });
    for (const GUIAnchor& anchor : anchors)
    {
        if (anchor.kind == Width || anchor.kind == Height)
            (anchor.kind == Width ? x : y).SetLength(anchor);
    }
    for (const GUIAnchor& anchor : anchors)
    {
        if (anchor.kind != ConstAspect)
            continue;
        // With a top edge but no bottom, a width of 0.8 and an aspect of 2, y grows down by 0.4.
        // If y has both edges or neither, x follows from y's length instead.
        if (y.hasStart != y.hasEnd)
            y.Stretch(x.GetLength() / anchor.value);
        else
            x.Stretch(y.GetLength() * anchor.value);
    }
    PlaceSides(anchors, x, y, {CentreLeft, CentreRight, CentreTop, CentreBottom},
               [](Extent& axis, float position, bool) { axis.CentreOn(position); });
    return {x.start, y.start, x.end, y.end};
}
