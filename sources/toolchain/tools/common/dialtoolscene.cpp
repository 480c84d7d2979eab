#include "toolchain/tools/common/dialtoolscene.h"

#include "zrframework/zrscene/zrscenenode.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
/// In the controller models the pad lies in the x-z plane of its part: the marker flips about x, the ring turns about
/// the pad's normal.
constexpr glm::vec3 k_flipAxis(1, 0, 0), k_turnAxis(0, 1, 0);
constexpr float k_aimedThumb = 0.001f;

/// Shows the part and returns its pose in the model, from which each frame turns it afresh.
glm::mat4 Show(ZR::SceneNode* part)
{
    if (!part)
        return glm::mat4(1);
    part->m_visible = true;
    return part->m_localMatrices.front();
}

void Place(ZR::SceneNode* part, const glm::mat4& pose)
{
    if (!part)
        return;
    part->SetLocalMatrix(pose);
}
} // namespace

void DialToolScene::LoadControllerModel(bool rightHand)
{
    ToolScene::LoadControllerModel(rightHand);
    m_trackpadRest = Show(m_model.trackpad);
    m_arrowRest = Show(m_model.arrow);
}

void DialToolScene::OnPutAway()
{
    ToolScene::OnPutAway();
    EndTouch();
}

void DialToolScene::DrawController(ControllerModel& model, ZR::SceneRenderer& renderer, const ControllerPtr& controller)
{
    const glm::mat4 flip = glm::rotate(glm::mat4(1), m_dial.flipAngle, k_flipAxis);
    const float angle = m_dial.GetActiveWheel().angle;
    const glm::mat4 turn = glm::rotate(glm::mat4(1), m_dial.activeWheel % 2 ? -angle : angle, k_turnAxis);
    Place(model.arrow, m_arrowRest * flip);
    Place(model.trackpad, m_trackpadRest * flip * turn);
    ToolScene::DrawController(model, renderer, controller);
}

void DialToolScene::BeginTouch(const ControllerPtr& controller)
{
    m_touchingController = controller;
    m_touchHoldTime = 0;
    m_engaged = false;
}

void DialToolScene::EndTouch()
{
    m_touchingController = nullptr;
    m_engaged = false;
    m_touchHoldTime = 0;
    m_dial.touched = false;
}

void DialToolScene::UpdateTouch(float seconds)
{
    if (!m_touchingController)
        return;
    if (!m_engaged)
        m_touchHoldTime += seconds;
    if (m_touchHoldTime <= k_engageSeconds)
        return;
    m_dial.touched = true;
    const glm::vec2 thumb = Hands::GetAxis(*m_touchingController);
    const float length = glm::length(thumb);
    m_dial.lastDirection = length > k_aimedThumb ? thumb / length : thumb;
    m_engaged = true;
    m_touchHoldTime = 0;
}
