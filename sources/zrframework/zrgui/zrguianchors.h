#pragma once

#include <glm/glm.hpp>

#include <span>

/// The target that a tree is laid out for. GUI space has y up and its origin in the middle.
struct GUIViewport
{
    float halfHeight = 1.0f; ///< In GUI units.
    float aspect = 1.0f;
    int width = 1, height = 1; ///< In pixels.
    float pointsPerPixelX = 1.0f, pointsPerPixelY = 1.0f;

    static GUIViewport ForTarget(const glm::ivec2& size, const glm::ivec2& dpi);

    /// From GUI space to clip space.
    glm::mat4 GetProjection() const;
    glm::vec2 GetUnitsPerPixel() const;
};

enum class GUIAnchorKind
{
    None,
    Left,
    Right,
    Width,
    Top,
    Bottom,
    Height,
    ConstAspect, ///< Width over height; has no unit.
    CentreLeft,
    CentreRight,
    CentreBottom,
    CentreTop,
};

enum class GUIAnchorUnit
{
    Absolute, ///< GUI units.
    Relative, ///< Percent of the parent's extent.
    Points,
};

struct GUIAnchor
{
    GUIAnchorKind kind = GUIAnchorKind::None;
    GUIAnchorUnit unit = GUIAnchorUnit::Absolute;
    float value = 0.0f;
};

struct GUIRect
{
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    static GUIRect Around(const glm::vec2& centre, const glm::vec2& halfSize);

    glm::vec2 GetCentre() const { return glm::vec2(left + right, top + bottom) * 0.5f; }
    glm::vec2 GetHalfSize() const { return glm::vec2(right - left, top - bottom) * 0.5f; }
    /// The edges are outside.
    bool Contains(const glm::vec2& point) const;
    /// Rectangles that only touch count.
    bool Touches(const GUIRect& other) const;
    GUIRect ClippedTo(const GUIRect& other) const;
};

/// The rectangle that `anchors` describe within `parent`: edges first, then sizes, the aspect, and the centring.
GUIRect ResolveAnchors(std::span<const GUIAnchor> anchors, const GUIRect& parent, const glm::vec2& unitsPerPoint);
