/*
 * Turns a press and a release into a move of the user's world transform. Press starts a small
 * state machine that Update drives: while it is not idle, Aim casts the ray in each frame, stores
 * the target and draws it with the walking area, and after a release a short delay ends in Jump.
 * Jump relies on the target, its validity and the chair that the last Aim left behind, so these
 * belong together. Cancel drops back to idle without a jump.
 */
#include "toolchain/components/teleportcomponent.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "keyframes/currentkeyframe.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "room/roommanager.h"
#include "room/seating.h"
#include "toolchain/tool.h"
#include "tutorial/tutorial.h"
#include "vrselector/screensaver.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/vrworldtransform.h"

namespace
{
constexpr float k_minAimSeconds = 0.1f;
constexpr float k_jumpDelaySeconds = 0.1f;
constexpr float k_chairSnapDistance = 0.4f;
constexpr float k_seatedEyeHeight = 1.2f;
constexpr float k_tickDistance = 0.3f;
constexpr float k_gridPitch = 0.4f;
constexpr float k_aboveFloor = 0.01f;
constexpr glm::vec3 k_outsideColor(100, 10, 10);
constexpr glm::vec3 k_takeOffColor(0, 50, 0);
} // namespace

bool TeleportComponent::IsAllowed() const
{
    // An exhibit's visitors stay where the exhibit has put them.
    return !ConfigManager::GetBoolVariable("demoMode") && !Hands::IsMirrorMode(GetCore()) &&
           !GetCore().GetScreenSaver()->GetIsExhibitMode() && !IsFilmingNarration(GetCore());
}

// A press from idle restarts the clock and forgets the old target. One that comes while a jump is
// due goes straight back to aiming, and that jump is not made.
void TeleportComponent::Press()
{
    if (!IsAllowed())
        return;
    if (m_state == Idle)
    {
        m_secondsInState = 0;
        m_targetValid = false;
        // Far outside the room, so that the first Aim already counts as a move and gives a pulse.
        m_lastTickTarget = glm::vec3(-100);
        Tutorial::GetInstance().OnEvent("TeleportPress");
    }
    m_state = Aiming;
}

void TeleportComponent::Release()
{
    // The clock has measured the aiming so far: 0.08 seconds lead to Idle, 0.3 to JumpDue.
    // IsAllowed is asked again because a mode that forbids teleporting may have begun since the
    // press.
    m_state = m_state == Aiming && m_secondsInState > k_minAimSeconds && IsAllowed() ? JumpDue : Idle;
    // From here the clock measures the delay before the jump.
    m_secondsInState = 0;
    if (IsAllowed())
        Tutorial::GetInstance().OnEvent("TeleportUnpress");
}

void TeleportComponent::Cancel() { m_state = Idle; }

// The jump comes before the aim, so it goes to the target that was drawn in the previous frame.
// While the jump is due, aiming goes on and the target still follows the controller.
void TeleportComponent::Update(float seconds)
{
    m_secondsInState += seconds;
    if (m_state == JumpDue && m_secondsInState > k_jumpDelaySeconds)
    {
        if (m_targetValid)
            Jump();
        m_state = Idle;
    }
    if (m_state != Idle)
        Aim(seconds);
}

void TeleportComponent::Aim(float seconds)
{
    const Core& core = GetCore();
    const Hands::Ray ray = Hands::GetPointerRay(core, *m_tool->GetController());
    m_ray.Init(ray.origin, ray.direction);
    m_ray.Draw(core.GetGeometryRenderer(), seconds);
    m_target = m_ray.GetHitPoint();
    SnapToChair();

    const glm::vec2 spot = m_target;
    // Clamping leaves a point inside the rectangle unchanged, so equality means inside, edges
    // included. Height plays no part. As the target has snapped by now, it is the chair's place
    // that is tested.
    m_targetValid = spot == glm::clamp(spot, glm::vec2(core.GetRoom()->GetMinWalkingArea()),
                                       glm::vec2(core.GetRoom()->GetMaxWalkingArea()));
    if (glm::distance(m_target, m_lastTickTarget) > k_tickDistance)
    {
        m_lastTickTarget = m_target;
        m_tool->GetController()->SetHapticPulse(0.5f);
    }

    const glm::ivec3 color = GetTargetColor(ray);
    m_ray.SetColour(color);
    DrawTarget(color);
    DrawWalkingArea();
}

// Takes the first chair in the list within 0.4 of the hit point, not the nearest. The old chair is
// dropped first, or Jump would still seat the user there after the ray has left it.
void TeleportComponent::SnapToChair()
{
    RoomManager& room = *GetCore().GetRoom();
    m_chair.reset();
    if (room.GetTableMode() == Room::NoTable)
        return;

    for (const glm::mat4& chair : room.GetChairTransforms())
    {
        if (glm::distance(glm::vec3(chair[3]), m_target) < k_chairSnapDistance)
        {
            m_chair = chair;
            m_target = chair[3];
            return room.SetHighlightedChair(true, chair);
        }
    }
}

// The step runs from the head to the target, because the user may stand anywhere within the
// tracked space.
void TeleportComponent::Jump() const
{
    Core& core = GetCore();
    ZR::VRWorldTransform& world = *core.GetVRWorldTransform();
    glm::vec3 step = m_target - world.GetHeadPosition();
    if (m_chair)
    {
        // Puts the head 1.2 above the chair's origin: from a head at 1.7 and a chair at 0, the
        // step is 0 - 1.7 + 1.2 = -0.5.
        step.z += k_seatedEyeHeight;
        core.GetRoom()->SetSelectedChairTransform(*m_chair);
        if (Hands::IsMirrorMode(core))
        {
            for (VoxelProject* volume : GetOpenVolumes(*core.GetProjectHost()))
                core.GetRoom()->MoveTransformToFrontOfChair(volume->GetTransformation());
        }
        m_tool->GetController()->SetHapticPulse(1);
    }
    else
    {
        // Overwrites the height difference, which would pull the head down to the floor.
        step.z = core.GetVRSelector()->GetCurrentState() == VRSelector::Oculus ? m_target.z : 0;
    }
    world.MoveTo(world.GetTranslation() + step);
}

glm::ivec3 TeleportComponent::GetTargetColor(const Hands::Ray& ray) const
{
    const bool isGreen = m_chair && !ConfigManager::GetBoolVariable("useColorBlindMode");
    const glm::vec3 color = m_targetValid ? Hands::GetColor(isGreen ? "GreenTeleport" : "Accent") : k_outsideColor;

    // From the horizontal up to the angle at which flight begins.
    const float raised = glm::clamp((90 - ray.GetDegreesFromUp()) / 70, 0.0f, 1.0f);
    // At 90 degrees from up the colour is unmixed, at 20 it is all take-off green. At 55 it is
    // half of each, so 100, 10, 10 becomes 50, 30, 5.
    return glm::mix(color, k_takeOffColor, raised);
}

void TeleportComponent::DrawTarget(const glm::ivec3& color) const
{
    GeometryRenderer& geometry = *GetCore().GetGeometryRenderer();
    const glm::vec3 centre = m_target + glm::vec3(0, 0, 0.05f);
    for (const glm::vec3 arm : {glm::vec3(0.2f, 0.2f, 0), glm::vec3(0.2f, -0.2f, 0)})
    {
        geometry.AddVertex(centre + arm, 0.05f, {color, 200});
        geometry.AddVertex(centre - arm, 0.05f, {color, 200});
        geometry.CommitCylinders();
    }
}

void TeleportComponent::DrawWalkingArea() const
{
    GeometryRenderer& geometry = *GetCore().GetGeometryRenderer();
    const glm::vec3 low = GetCore().GetRoom()->GetMinWalkingArea(), high = GetCore().GetRoom()->GetMaxWalkingArea();
    const glm::ivec4 accent(glm::ivec3(Hands::GetColor("Accent")), 255);

    const float middle = (low.z + high.z) / 2;
    // The two corners between high and low get the mean height, which keeps the outline in one
    // plane if the area slopes. The first corner is repeated to close the loop.
    for (const glm::vec3 corner : {high, glm::vec3(high.x, low.y, middle), low, glm::vec3(low.x, high.y, middle), high})
        geometry.AddVertex(corner + glm::vec3(0, 0, k_aboveFloor), 0.005f, accent);
    geometry.CommitLines();

    // Starts half a pitch inside the edge: an area from -1 to 1 gets crosses at -0.8, -0.4, 0, 0.4
    // and 0.8.
    for (float x = low.x + k_gridPitch / 2; x < high.x; x += k_gridPitch)
    {
        for (float y = low.y + k_gridPitch / 2; y < high.y; y += k_gridPitch)
        {
            const glm::vec3 centre(x, y, k_aboveFloor);
            for (const glm::vec3 arm : {glm::vec3(0.015f, 0, 0), glm::vec3(0, 0.015f, 0)})
                geometry.DrawLine(nullptr, centre + arm, centre - arm, 0, 0.003f, accent);
        }
    }
}
