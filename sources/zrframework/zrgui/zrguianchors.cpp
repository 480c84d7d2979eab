#include "zrframework/zrgui/zrguianchors.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace
{
constexpr float k_pointsPerInch = 72.0f;

/// One axis of a rectangle under construction. It starts at the left, or at the top, and grows in `direction`.
struct Extent
{
    float parentStart, parentEnd, direction, unitsPerPoint;
    float start = 0.0f, end = 0.0f;
    bool hasStart = false, hasEnd = false;

    float GetLength() const { return (end - start) * direction; }

    float ToUnits(const GUIAnchor& anchor) const
    {
        switch (anchor.unit)
        {
        case GUIAnchorUnit::Relative:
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
        hasStart = hasEnd = true;
    }

    void CentreOn(float centre)
    {
        const float span = end - start;
        start = centre - span / 2;
        end = start + span;
    }
};
} // namespace

GUIViewport GUIViewport::ForTarget(const glm::ivec2& size, const glm::ivec2& dpi)
{
    const glm::ivec2 pixels = glm::max(size, 1);
    const auto pointsPerPixel = [](int dotsPerInch) { return dotsPerInch > 0 ? k_pointsPerInch / dotsPerInch : 1.0f; };
    return {1.0f, float(pixels.x) / pixels.y, pixels.x, pixels.y, pointsPerPixel(dpi.x), pointsPerPixel(dpi.y)};
}

glm::mat4 GUIViewport::GetProjection() const
{
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / (halfHeight * aspect), 1.0f / halfHeight, 1.0f));
}

glm::vec2 GUIViewport::GetUnitsPerPixel() const
{
    return {aspect * 2 * halfHeight / width, 2 * halfHeight / height};
}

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
    return {clippedLeft, std::max(clippedBottom, std::min(top, other.top)),
            std::max(clippedLeft, std::min(right, other.right)), clippedBottom};
}

GUIRect ResolveAnchors(std::span<const GUIAnchor> anchors, const GUIRect& parent, const glm::vec2& unitsPerPoint)
{
    using enum GUIAnchorKind;
    Extent x{parent.left, parent.right, 1.0f, unitsPerPoint.x};
    Extent y{parent.top, parent.bottom, -1.0f, unitsPerPoint.y};

    for (const GUIAnchor& anchor : anchors)
    {
        Extent& axis = anchor.kind == Left || anchor.kind == Right ? x : y;
        if (anchor.kind == Left || anchor.kind == Top)
            axis.SetStart(axis.FromStart(anchor));
        else if (anchor.kind == Right || anchor.kind == Bottom)
            axis.SetEnd(axis.FromEnd(anchor));
    }
    for (const GUIAnchor& anchor : anchors)
    {
        if (anchor.kind == Width || anchor.kind == Height)
            (anchor.kind == Width ? x : y).SetLength(anchor);
    }
    for (const GUIAnchor& anchor : anchors)
    {
        if (anchor.kind != ConstAspect)
            continue;
        if (y.hasStart != y.hasEnd)
            y.Stretch(x.GetLength() / anchor.value);
        else
            x.Stretch(y.GetLength() * anchor.value);
    }
    for (const GUIAnchor& anchor : anchors)
    {
        Extent& axis = anchor.kind == CentreLeft || anchor.kind == CentreRight ? x : y;
        if (anchor.kind == CentreLeft || anchor.kind == CentreTop)
            axis.CentreOn(axis.FromStart(anchor));
        else if (anchor.kind == CentreRight || anchor.kind == CentreBottom)
            axis.CentreOn(axis.FromEnd(anchor));
    }
    return {x.start, y.start, x.end, y.end};
}
