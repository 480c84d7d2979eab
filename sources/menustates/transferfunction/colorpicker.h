#pragma once

#include <glm/glm.hpp>

class GUIActor;

/// A field of saturation and value with a slider for the hue. Colours are as displayed, not linear.
class ColorPicker
{
public:
    /// `page` holds the widgets and must outlive this.
    explicit ColorPicker(GUIActor& page) : m_page(page) {}

    glm::vec3 GetColor() const;
    void SetColor(const glm::vec3& color);
    void SetHue(float degrees);
    /// In GUI units; a point outside the field means its edge.
    void PointAt(const glm::vec2& point);

private:
    void Show();

    GUIActor& m_page;
    float m_hue = 0;
    glm::vec2 m_shade{1}; ///< Saturation and value.
};

/// Where a point in GUI units lies in the actor, from (0, 0) at its lower left to (1, 1), and no further.
glm::vec2 GetPlaceIn(const GUIActor& actor, const glm::vec2& point);
