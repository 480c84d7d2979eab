#pragma once

#include "toolchain/teleportray/teleportray.h"
#include "toolchain/toolcomponent.h"

#include <optional>

/// Moves the user to the spot of the floor, or the chair, that the controller points at. It reads no buttons: the
/// `SwipeControlComponent` presses and releases it.
class TeleportComponent : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    /// Starts aiming.
    void Press();
    /// The jump follows in a moment, unless the press was too short to be meant.
    void Release();
    void Cancel();
    bool IsArmed() const { return m_state == Aiming; }

    void Update(float seconds) override;
    void OnPutAway() override { Cancel(); }

private:
    enum State
    {
        Idle,
        Aiming,
        JumpDue
    };

    bool IsAllowed() const;
    void Aim(float seconds);
    void SnapToChair();
    void Jump() const;
    glm::ivec3 GetTargetColor(const Hands::Ray& ray) const;
    void DrawTarget(const glm::ivec3& color) const;
    void DrawWalkingArea() const;

    State m_state = Idle;
    float m_secondsInState = 0;
    TeleportRay m_ray;
    glm::vec3 m_target{0};
    bool m_targetValid = false;
    std::optional<glm::mat4> m_chair; ///< The one that the target has snapped to.
    glm::vec3 m_lastTickTarget{0};
};
