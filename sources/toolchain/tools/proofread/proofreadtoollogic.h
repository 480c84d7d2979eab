#pragma once

#include "toolchain/toolcomponent.h"

#include <cstdint>

class BaseProject;
class SWCManager;

/// Reviews the loaded project's skeleton node by node: highlights the ready node at the tip, visits it with a trigger
/// click and saves the visits, flies to the next node to review with a touchpad click, and takes back a visit every
/// `k_undoSeconds` while the touchpad is held. The visits belong to the project's `SWCManager`.
class ProofreadToolLogic : public ToolComponent
{
public:
    static constexpr float k_clickSeconds = 1.0f;
    static constexpr float k_undoSeconds = 0.75f;

    using ToolComponent::ToolComponent;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    /// The node at the tip that may be visited, or -1.
    int64_t GetHoveredNode() const { return m_hoveredNode; }
    int64_t GetLastVisitedNode() const { return m_lastVisitedNode; }

private:
    /// A button held since its press.
    struct Hold
    {
        bool down = false;
        float seconds = 0;

        void Start() { *this = {true, 0}; }
    };

    void UpdateHover(BaseProject& project, SWCManager& skeleton);
    void DrawHoverMarker(const BaseProject& project, SWCManager& skeleton) const;
    void TakeBackVisits(BaseProject& project, SWCManager& skeleton);
    void VisitHovered(BaseProject& project, SWCManager& skeleton);
    void FlyToNextNode(BaseProject& project, SWCManager& skeleton) const;

    int64_t m_lastVisitedNode = -1;
    int64_t m_hoveredNode = -1;
    Hold m_trigger;
    Hold m_touchpad;
    bool m_longPressDone = false;
};
