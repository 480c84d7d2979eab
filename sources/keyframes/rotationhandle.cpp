// The handle with which the user places the axis and the pivot of a spin: drawn as an arrow in the project's frame,
// published and stored as a key frame when let go, and otherwise following the shared state.

#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "interactiveobject/interactiveobject.h"
#include "interactiveobject/objectscene.h"
#include "keyframes/keyframemanager.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/baseproject.h"
#include "projects/transformation/itransformation.h"
#include "statesync/worldstate.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace
{
constexpr const char* k_pivotText = "Pivot Point";
constexpr glm::ivec4 k_white{255, 255, 255, 255};
constexpr glm::ivec4 k_heldColor{255, 175, 0, 255};
constexpr float k_heldPointSize = 0.007f;
constexpr float k_pointSize = 0.005f;
constexpr float k_shaftLength = 0.05f;
// The shaft runs from the pivot to 0.05 along the axis. The head starts at 0.04, so the two
// overlap by 0.01 and show no gap, and it narrows from 0.007 to 0.0001 at 0.055.
constexpr float k_shaftWidth = 0.002f;
constexpr float k_headStart = 0.04f, k_headEnd = 0.055f;
constexpr float k_headBase = 0.007f, k_headTip = 0.0001f;
// Negative, so the label sits behind the pivot, on the side away from the arrow.
constexpr float k_labelOffset = -0.025f;
constexpr float k_labelSize = 0.00025f;

/// Turns +Z onto `axis`, a unit vector; exactly −Z, whose turn has no axis of its own, turns about X.
glm::mat4 TurnUpOnto(const glm::vec3& axis)
{
    constexpr glm::vec3 up(0.f, 0.f, 1.f);
    // For parallel vectors the cross product below is zero, and glm::rotate would normalise it
    // into NaN; both parallel cases therefore return before it.
    if (axis == up)
        return glm::mat4(1.f);
    if (axis == -up)
        return glm::rotate(glm::mat4(1.f), glm::pi<float>(), glm::vec3(1.f, 0.f, 0.f));
    // For the axis (1, 0, 0) the dot product is 0 and the cross product (0, 1, 0): a quarter turn
    // about Y, which takes +Z to +X.
    return glm::rotate(glm::mat4(1.f), std::acos(glm::dot(up, axis)), glm::cross(up, axis));
}

// The 3×3 part leaves out the translation, which a direction must not pick up, and normalising
// removes the scale. A zero direction comes out as NaN, which callers detect with std::isnan on x.
glm::vec3 MapDirection(const glm::mat4& matrix, const glm::vec3& direction)
{
    return glm::normalize(glm::mat3(matrix) * direction);
}
} // namespace

void KeyFrameManager::CreateRotationHandle()
{
    // Made whether or not there is a scene to add it to, because the other methods use the handle
    // without testing it.
    m_rotationHandle = std::make_shared<InteractivePoint>();
    if (ObjectScene* scene = m_core->GetObjectScene())
        scene->AddObject(m_rotationHandle, "Default");
    m_rotationHandle->SetEnabled(false);

    TextEngine& text = TextEngine::GetInstance();
    const int style = text.GetFontStyleIndex("Large");
    // Kept as a member because drawing needs the same size again to place the label.
    m_pivotLabelSize = text.GetTextSize(k_pivotText, k_white, style);
    if (LabelTextureFactory* labels = m_core->GetLabelTextureFactory())
        m_pivotLabel = labels->GetTexture(k_pivotText, k_white, {0, 0, 0, 1}, style, m_pivotLabelSize, true);
}

void KeyFrameManager::SetShowRotationHandle(bool on)
{
    // The flag decides about drawing only; a hidden handle still follows the shared state in
    // UpdateRotationHandle.
    m_showRotationHandle = on;
    m_rotationHandle->SetEnabled(on);
}

glm::vec3 KeyFrameManager::GetRotationDirection() const
{
    const BaseProject* project = m_core->GetProject();
    if (!project)
        return glm::vec3(0.f);
    // Column 2 of the rotation is where the handle's own +Z points in the world, and that is the
    // axis of the spin.
    return MapDirection(project->GetTransformation()->GetInverseCorrectedTransform(),
                        glm::vec3(m_rotationHandle->GetRotation()[2]));
}

void KeyFrameManager::UpdateRotationHandle()
{
    const BaseProject* project = m_core->GetProject();
    // The drawing, publishing and following below use the project without testing it, so they rely
    // on this return.
    if (!project)
        return;

    // Read before the handle follows the shared state, so a change taken over at the end of this
    // call is drawn by the next one.
    const glm::vec3 position = m_rotationHandle->GetPosition();
    glm::vec3 axis = glm::normalize(glm::vec3(m_rotationHandle->GetRotation()[2]));
    // A rotation without a usable third column is drawn along the project's −Z instead; the handle
    // itself is not turned.
    if (std::isnan(axis.x))
        axis = MapDirection(project->GetTransformation()->GetCorrectedTransform(), glm::vec3(0.f, 0.f, -1.f));
    if (m_showRotationHandle && !m_isCapturing)
        DrawRotationHandle(position, axis);

    // Letting go is found by comparing with the previous call. For held, held, free, free, the
    // third call publishes once and the fourth follows again. The shared state is not followed
    // while the handle is held, or it would pull it out of the user's hand.
    const bool held = m_rotationHandle->m_isGrabbed;
    if (held)
        m_handleWasHeld = true;
    else if (m_handleWasHeld)
    {
        m_handleWasHeld = false;
        PublishRotationHandle();
    }
    else
        FollowSharedRotation();
}

void KeyFrameManager::DrawRotationHandle(const glm::vec3& position, const glm::vec3& axis) const
{
    const ITransformation& placement = *m_core->GetProject()->GetTransformation();
    GeometryRenderer& renderer = *m_core->GetProject()->GetGrFront();
    // The offset is added in world space before the change of frame, so the arrow's lengths do not
    // depend on the project's scale.
    const auto at = [&](float along) { return placement.WorldToLocal(position + along * axis); };
    const glm::ivec3 accent(GUILoader::GetInstance().GetColorVariable("Accent") * 255.f);

    // Shares its position with the smaller accent point, 0.007 against 0.005, so it shows as a rim
    // while the handle is held.
    if (m_rotationHandle->m_isGrabbed)
        renderer.AddVertex(at(0), k_heldPointSize, k_heldColor);
    renderer.AddVertexIntColor(at(0), k_pointSize, accent);
    renderer.CommitPoints();

    renderer.AddVertexIntColor(at(0), k_shaftWidth, accent);
    renderer.AddVertexIntColor(at(k_shaftLength), k_shaftWidth, accent);
    renderer.CommitLines();

    renderer.AddVertexIntColor(at(k_headStart), k_headBase, accent);
    renderer.AddVertexIntColor(at(k_headEnd), k_headTip, accent);
    renderer.CommitCylinders();

    renderer.SetTexture(m_pivotLabel, m_pivotLabelSize, m_pivotLabelSize / 2);
    renderer.AddVertex(at(k_labelOffset), k_labelSize, k_white);
    renderer.CommitBillboards();
}

void KeyFrameManager::PublishRotationHandle()
{
    const ITransformation& placement = *m_core->GetProject()->GetTransformation();
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    // A position needs the whole transform, a direction only its turn, hence the two ways of
    // mapping. FollowSharedRotation maps both back.
    client.UpdateRotationPoint(placement.WorldToLocal(m_rotationHandle->GetPosition()));
    client.UpdateRotationDirection(
        MapDirection(placement.GetInverseCorrectedTransform(), glm::vec3(m_rotationHandle->GetRotation()[2])));
    // Comes last, after the new point and direction have been handed to the client.
    GetTrack(MovieTrack).AddWorldStateKeyFrame(m_time, 0, false);
}

void KeyFrameManager::FollowSharedRotation()
{
    const ITransformation& placement = *m_core->GetProject()->GetTransformation();
    const StateSync::WorldValues& shared = m_core->GetWorldState()->Values();
    const glm::vec3 position = placement.LocalToWorld(shared.rotationPoint);
    const glm::vec3 axis = MapDirection(placement.GetCorrectedTransform(), shared.rotationDirection);
    // The state starts without an axis; the handle keeps its turn until one is set.
    const glm::mat4 rotation = std::isnan(axis.x) ? m_rotationHandle->GetRotation() : TurnUpOnto(axis);
    // TurnUpOnto knows the axis alone, so a twist of the handle about its own axis is not kept.
    m_rotationHandle->SetPositionAndRotation(position, rotation);
}
