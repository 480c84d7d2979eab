#pragma once

#include "handheld/floatinglabel.h"
#include "interactiveobject/interactiveobject.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// The instances of the podium's one button model that the buttons add each frame: a matrix for each, and the colour of
/// its sphere.
struct PodiumButtonInstances
{
    std::vector<glm::mat4> matrices;
    std::vector<glm::vec4> sphereColors;

    void Clear()
    {
        matrices.clear();
        sphereColors.clear();
    }
};

/// A control on the podium: a pressable point on a ring about the podium, drawn as an instance of the shared button
/// model or as a plain sphere, with a caption and a colour. Pressing an active button runs its action once. Frame
/// thread only.
class PodiumButton
{
public:
    explicit PodiumButton(const SceneServices& scene);

    /// The caption, in that font style.
    void SetLabel(const std::string& text, const char* fontStyle = "Medium");
    const std::string& GetLabel() const { return m_label.GetText(); }
    void SetShowLabel(bool show) { m_showLabel = show; }
    void SetAction(std::function<void()> action);

    /// Degrees on the ring: 90 straight ahead, less to the right.
    void SetRingPlace(float degrees, float radius);
    /// A place in the world in place of the ring, with the base matrix as the point's rotation.
    void SetAbsolutePosition(const glm::vec3& position);
    /// The podium's orientation, copied into every button each frame.
    void SetBaseMatrix(const glm::mat4& base) { m_base = base; }
    void SetColor(const glm::vec4& color) { m_color = color; }
    const glm::vec4& GetColor() const { return m_color; }
    /// A sphere of that size in place of the model.
    void SetDrawnAsSphere(float size);

    /// An inactive button is neither drawn nor pressable.
    void SetActive(bool active);
    bool GetActive() const { return m_isActive; }
    const std::shared_ptr<InteractiveFixedPoint>& GetPoint() const { return m_point; }

    /// Places and draws an active button on the ring about the podium.
    void Update(const glm::vec3& podium, PodiumButtonInstances& instances);

private:
    SceneServices m_scene;
    std::shared_ptr<InteractiveFixedPoint> m_point;
    FloatingLabel m_label{"Medium"};
    glm::vec4 m_color{1, 0, 0, 1};
    float m_angle = 0;
    float m_radius = 0;
    glm::vec3 m_absolutePosition{0};
    glm::mat4 m_base{1};
    bool m_showLabel = false;
    bool m_isActive = false;
    bool m_isAbsolute = false;
    bool m_usesModel = true;
    float m_sphereSize = 0.03f;
};
