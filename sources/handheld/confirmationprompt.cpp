/*
 * Shows a prompt of two or three spherical buttons before the head and runs the callback of the
 * one that is grabbed. `Show` fixes which options appear, `Update` enables, places and draws them
 * anew each time, and a grab leads to `Choose`, which closes the prompt. The buttons live in the
 * shared object scene and are switched off, not removed, while the prompt is hidden.
 */
#include "handheld/confirmationprompt.h"

#include "geometryrenderer/geometryrenderer.h"
#include "interactiveobject/interactiveobject.h"
#include "interactiveobject/objectscene.h"
#include "interactiveobject/spheres/primativemeshrenderer.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
/// In metres, in the frame of the head.
constexpr float k_below = 0.125f, k_ahead = 0.4f;
// Distance of the outer buttons from the middle. With three, neighbours are 0.12 apart, which
// leaves 0.03 between spheres of radius 0.045.
constexpr float k_spacing = 0.1f, k_spacingOfThree = 0.12f;
constexpr float k_buttonRadius = 0.045f;
// The icon's corners lie about 0.042 from its centre, just within the button's radius.
constexpr float k_iconHalfSize = 0.03f;
constexpr float k_labelBelow = 0.1f;
constexpr float k_hoverGrowth = 1.2f;

const glm::vec4 k_idleColor(0.235f, 0.235f, 0.235f, 0.275f);
const glm::vec3 k_confirmColor(0, 1, 0), k_declineColor(1, 0, 0), k_otherColor(0.87f, 0.70f, 0.34f);

std::shared_ptr<InteractivePoint> CreateButton(ObjectScene& scene)
{
    auto point = std::make_shared<InteractiveFixedPoint>();
    point->SetRadius(k_buttonRadius);
    // Stays off until an `Update` finds the prompt shown.
    point->SetEnabled(false);
    scene.AddObject(point);
    return point;
}
} // namespace

ConfirmationPrompt::ConfirmationPrompt(const SceneServices& scene)
    : m_scene(scene),
      m_checkMark(ZR::TextureManager::GetInstance()->GetTexture("checkMark.pvr", true)),
      m_cross(ZR::TextureManager::GetInstance()->GetTexture("x.pvr", true))
{
    // The handlers keep `this` and a reference into the array, so the prompt must stay at its
    // address while they can be called.
    for (Option& option : m_options)
    {
        option.point = CreateButton(*scene.objects);
        // Looked up when pressed, so that a tool may install its callback after showing the prompt.
        option.point->SetOnGrab([this, &option] { Choose(option); });
    }
}

ConfirmationPrompt::~ConfirmationPrompt() = default;

void ConfirmationPrompt::Show(bool keepIcons)
{
    m_isShown = true;
    // Read only here, so the third icon must be set before `Show`.
    m_hasThirdOption = m_options[2].icon != nullptr;
    if (!keepIcons)
    {
        m_options[0].icon = m_checkMark;
        m_options[1].icon = m_cross;
    }
}

/// Every answer closes the prompt, and a third option must be offered again.
void ConfirmationPrompt::Choose(const Option& option)
{
    // Buttons are disabled only in the next `Update`, so a grab can still arrive after the prompt
    // was hidden.
    if (!m_isShown)
        return;
    if (option.callback)
        option.callback();
    m_isShown = false;
    m_options[2].icon.reset();
}

void ConfirmationPrompt::Update()
{
    // Done before the early return, so that hiding the prompt also disables its buttons.
    for (size_t index = 0; index < m_options.size(); ++index)
        m_options[index].point->SetEnabled(m_isShown && (index < 2 || m_hasThirdOption));
    if (!m_isShown)
        return;

    const ZR::VRWorldTransform& world = *m_scene.world;
    const glm::mat4 frame = world.GetMatrix();
    // Normalizing removes the world's scale, so that the offsets below keep their lengths. The
    // third axis points backwards, hence the minus for ahead.
    const glm::mat3 view(glm::normalize(glm::vec3(frame[0])), glm::normalize(glm::vec3(frame[1])),
                         glm::normalize(glm::vec3(frame[2])));
    const glm::vec3 centre = world.GetHeadPosition() - k_below * view[1] - k_ahead * view[2];
    const float spacing = m_hasThirdOption ? k_spacingOfThree : k_spacing;

    ShowOption(m_options[1], centre - spacing * view[0], view, k_declineColor);
    ShowOption(m_options[0], centre + spacing * view[0], view, k_confirmColor);
    if (m_hasThirdOption)
        ShowOption(m_options[2], centre, view, k_otherColor);
}

void ConfirmationPrompt::ShowOption(Option& option, const glm::vec3& position, const glm::mat3& view,
                                    const glm::vec3& hoverColor)
{
    InteractivePoint& point = *option.point;
    const bool isPointedAt = point.IsHovered() || point.m_isGrabbed;
    // Only the drawn sphere grows, from 0.045 to 0.054; the radius set on the point is left alone.
    const float scale = (isPointedAt ? k_hoverGrowth : 1.0f) * k_buttonRadius / PrimativeMeshRenderer::k_modelRadius;
    const glm::mat4 sphere = glm::scale(glm::translate(glm::mat4(1), position), glm::vec3(scale));
    // Hovering changes the colour but keeps the idle transparency.
    m_scene.spheres->AddSphere(sphere, isPointedAt ? glm::vec4(hoverColor, k_idleColor.a) : k_idleColor);
    point.SetPositionAndRotation(position, glm::mat4(1));

    GeometryRenderer& geometry = *m_scene.geometry;
    if (option.icon)
    {
        // The corners (0, 0), (1, 0) and (0, 1) of the picture, whose first row is its top.
        geometry.SetTexture(option.icon);
        for (const glm::vec2 corner : {glm::vec2(-1, 1), glm::vec2(1, 1), glm::vec2(-1, -1)})
            geometry.AddVertex(position + k_iconHalfSize * (corner.x * view[0] + corner.y * view[1]), 0,
                               glm::ivec4(255));
        geometry.CommitAlphaTriangles(false);
    }
    option.label.Show(m_scene, position - k_labelBelow * view[1]);
}
