/*
 * Turns a button's stored settings into a press point, a drawn shape and a caption once a frame.
 * The setters for place, colour and base matrix only store values, which take effect at the next
 * `Update` of an active button; `SetActive` switches pressing at once.
 */
#include "stage/podiumbutton.h"

#include "geometryrenderer/geometryrenderer.h"
#include "stage/rules/podiumring.h"

namespace
{
constexpr float k_hitRadius = 0.045f;
} // namespace

PodiumButton::PodiumButton(const SceneServices& scene)
    : m_scene(scene), m_point(std::make_shared<InteractiveFixedPoint>())
{
    m_point->SetRadius(k_hitRadius);
    // Matches `m_isActive`, which starts false: nothing can be pressed until `SetActive(true)`.
    m_point->SetEnabled(false);
}

void PodiumButton::SetLabel(const std::string& text, const char* fontStyle)
{
    m_label.SetFontStyle(fontStyle);
    m_label.SetText(text);
}

void PodiumButton::SetAction(std::function<void()> action) { m_point->SetOnGrab(std::move(action)); }

void PodiumButton::SetRingPlace(float degrees, float radius)
{
    m_angle = degrees;
    m_radius = radius;
}

void PodiumButton::SetAbsolutePosition(const glm::vec3& position)
{
    m_absolutePosition = position;
    // Nothing here clears this, so a later `SetRingPlace` no longer moves the button.
    m_isAbsolute = true;
}

void PodiumButton::SetDrawnAsSphere(float size)
{
    m_usesModel = false;
    m_sphereSize = size;
}

void PodiumButton::SetActive(bool active)
{
    m_isActive = active;
    m_point->SetEnabled(active);
}

void PodiumButton::Update(const glm::vec3& podium, PodiumButtonInstances& instances)
{
    if (!m_isActive)
        return;
    const glm::vec3 position =
        m_isAbsolute ? m_absolutePosition : PodiumRing::GetButtonPosition(m_base, podium, m_angle, m_radius);
    glm::mat4 rotation = m_isAbsolute ? m_base : glm::mat4(1);
    // The position is passed separately, so only the turn of the base matrix may remain here.
    rotation[3] = glm::vec4(0, 0, 0, 1);
    m_point->SetPositionAndRotation(position, rotation);

    if (m_usesModel)
    {
        glm::mat4 instance = m_base;
        instance[3] = glm::vec4(position, 1);
        // Matrix and colour go in together, so that equal indices belong to the same button.
        instances.matrices.push_back(instance);
        instances.sphereColors.push_back(m_color);
    }
    else
    {
        GeometryRenderer& renderer = *m_scene.geometry;
        renderer.AddVertex(position, m_sphereSize, glm::ivec4(m_color * 255.f));
        renderer.CommitSpheres();
    }

    if (m_showLabel)
    {
        m_label.Show(m_scene, m_isAbsolute ? PodiumRing::GetAbsoluteLabelPosition(m_base, position)
                                           : PodiumRing::GetLabelPosition(m_base, position));
    }
}
