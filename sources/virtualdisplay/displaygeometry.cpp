#include "virtualdisplay/displaygeometry.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace
{
constexpr glm::vec3 k_xAxis(1, 0, 0), k_yAxis(0, 1, 0);

constexpr int k_mainHeightPixels = 1024, k_wristHeightPixels = 50, k_radialPixels = 400;
constexpr float k_toolbarHalfHeight = 0.08f, k_toolbarShare = 0.81f, k_toolbarTilt = 0.2f, k_toolbarLift = 0.2f;
constexpr float k_wristAspect = 3.5f;

/// The tool menu in the normal and in the dedicated arrangement.
constexpr float k_toolMenuHalfHeight[] = {0.4f, 0.25f};
constexpr float k_toolMenuShare[] = {0.8f, 0.9f};
constexpr float k_toolMenuBearing[] = {-0.93f, 0};

float Blend(const float (&ends)[2], float share) { return ends[0] + (ends[1] - ends[0]) * share; }

glm::mat4 Translation(float x, float y, float z) { return glm::translate(glm::mat4(1), {x, y, z}); }

glm::mat4 Rotation(float radians, const glm::vec3& axis) { return glm::rotate(glm::mat4(1), radians, axis); }
} // namespace

MenuViewIntersection CurvedPanel::Intersect(const glm::vec3& origin, const glm::vec3& direction) const
{
    const glm::mat4 toPanel = glm::inverse(transform);
    const glm::vec3 start = toPanel * glm::vec4(origin, 1);
    const glm::vec3 step = toPanel * glm::vec4(direction, 0);

    // Seen from above the cylinder is a circle. A ray that misses it gives NaN, which fails the last test.
    const glm::vec2 from(start.x, start.z), along(step.x, step.z);
    const float a = glm::dot(along, along), halfB = glm::dot(from, along), c = glm::dot(from, from) - radius * radius;
    const float distance = (std::sqrt(halfB * halfB - a * c) - halfB) / a;

    const glm::vec3 point = start + distance * step;
    const glm::vec2 position(std::atan2(point.x, -point.z) / halfAngle, point.y / halfHeight);
    if (std::abs(position.x) <= 1 && std::abs(position.y) <= 1)
        return {distance, position};
    return {MenuViewIntersection::k_miss};
}

CurvedPanel DisplayGeometry::GetPanel(int view) const
{
    switch (view)
    {
    case DisplayView::Main:
        return {Rotation(dedication, k_yAxis), radius, halfHeight, halfAngle};
    case DisplayView::Toolbar:
        return {Translation(0, k_toolbarLift - k_toolbarHalfHeight - halfHeight, 0) * Rotation(-k_toolbarTilt, k_xAxis),
                radius, k_toolbarHalfHeight, k_toolbarShare * halfAngle};
    case DisplayView::ToolMenu:
        return {Translation(0, (k_toolMenuHalfHeight[1] - halfHeight) * dedication, 0) *
                    Rotation(Blend(k_toolMenuBearing, dedication), k_yAxis),
                radius, Blend(k_toolMenuHalfHeight, dedication), Blend(k_toolMenuShare, dedication) * halfAngle};
    case DisplayView::Wrist:
        // A band around the forearm.
        return {Rotation(-glm::half_pi<float>(), k_xAxis) * Translation(0, -0.25f, 0.05f), 0.08f, 0.02f,
                0.667f * wristWidth};
    default:
        // A nearly flat square with its middle at the origin.
        return {glm::scale(Translation(0, 0, 2.4f), glm::vec3(3)), 0.8f, 0.08f, 0.1f};
    }
}

glm::ivec2 DisplayGeometry::GetViewSize(int view) const
{
    const float aspect = GetPanel(view).GetAspect();
    switch (view)
    {
    case DisplayView::Main:
        return {aspect * k_mainHeightPixels, k_mainHeightPixels};
    case DisplayView::Toolbar: {
        const float width = k_toolbarShare * float(GetViewSize(DisplayView::Main).x);
        return {width, width / aspect};
    }
    case DisplayView::ToolMenu: {
        const float scales[] = {std::sqrt(k_toolMenuHalfHeight[0] / k_toolMenuHalfHeight[1]), 1};
        const int height = int(k_mainHeightPixels * Blend(scales, dedication));
        return {float(height) * aspect, height};
    }
    case DisplayView::Wrist:
        return {k_wristHeightPixels * k_wristAspect * wristWidth, k_wristHeightPixels};
    case DisplayView::LeftRadial:
    case DisplayView::RightRadial:
        return glm::ivec2(k_radialPixels);
    default:
        return glm::ivec2(0);
    }
}

glm::mat4 DisplayGeometry::GetHandleTransform() const
{
    return Translation(0, -halfHeight - k_toolbarHalfHeight - 0.2f, -0.6f * radius) *
           Rotation(glm::radians(-7.5f), k_xAxis) * Rotation(glm::pi<float>(), k_yAxis);
}

glm::mat4 RadialMenuPose::GetPanelTransform() const { return glm::scale(transform, glm::vec3(0.65f * growth)); }

std::vector<RadialMenuPose::Marker> RadialMenuPose::GetMarkers(int view) const
{
    constexpr glm::vec3 k_offsets[] = {{0, 0, -0.1f}, {0, 0, 0.1f}, {-0.1f, 0, 0}, {0.1f, 0, 0}};
    constexpr glm::vec4 k_plainColor(0.235f, 0.235f, 0.235f, 0.275f), k_selectedColor(0.30f, 0.61f, 0.74f, 0.40f);

    const glm::mat4 frame = glm::scale(transform * Rotation(glm::half_pi<float>(), k_xAxis), glm::vec3(growth));
    const glm::vec3 shift(0, view == DisplayView::RemoteLeftRadial ? -0.05f : 0, 0);
    const float selectedScale = view == DisplayView::RemoteRightRadial ? 1.25f : 1.1f;

    std::vector<Marker> markers;
    for (int section = 0; section < int(std::size(k_offsets)); ++section)
    {
        if (!(activeSections >> section & 1))
            continue;
        const bool selected = section == selectedSection;
        const glm::mat4 place = glm::translate(frame, k_offsets[section] + shift);
        markers.push_back(
            {glm::scale(place, glm::vec3(selected ? selectedScale : 1)), selected ? k_selectedColor : k_plainColor});
    }
    return markers;
}
