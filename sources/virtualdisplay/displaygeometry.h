#pragma once

#include "virtualdisplay/displayviews.h"

#include <glm/glm.hpp>

#include <vector>

/// A section of a cylinder about its own y axis, with its middle on -z.
struct CurvedPanel
{
    glm::mat4 transform{1};
    float radius = 1;
    float halfHeight = 1;
    float halfAngle = 1;

    float GetAspect() const { return radius * halfAngle / halfHeight; }
    /// Where the ray leaves the cylinder, if that is on the panel. The view and the hand are left at zero.
    MenuViewIntersection Intersect(const glm::vec3& origin, const glm::vec3& direction) const;
};

/// The shapes and places of a virtual display's panels, in metres and radians.
struct DisplayGeometry
{
    float radius = 1;
    float halfHeight = 1; ///< These two of the main panel.
    float halfAngle = 1;
    float wristWidth = 1; ///< As a share of the width for four channels.
    float dedication = 0; ///< From 0, the normal arrangement, to 1.

    /// Relative to the display; for the wrist menu, to the controller; for a radial menu, to its pose.
    CurvedPanel GetPanel(int view) const;
    /// In pixels; zero for a view that has no surface.
    glm::ivec2 GetViewSize(int view) const;
    /// Relative to the display.
    glm::mat4 GetHandleTransform() const;
};

/// A radial menu as it stands in the room.
struct RadialMenuPose
{
    struct Marker
    {
        glm::mat4 transform;
        glm::vec4 color; ///< sRGB.
    };

    glm::mat4 transform{1};
    float growth = 1; ///< From 0 to 1.
    int activeSections = 0;
    int selectedSection = -1;

    glm::mat4 GetPanelTransform() const;
    /// The spheres that mark the active sections when the menu is shown as that view.
    std::vector<Marker> GetMarkers(int view) const;
};
