/*
 * Gives drawing tests a scripted user on top of the test base they choose: it opens a project,
 * enters VR, takes the tool in both hands and turns tip movements into strokes and menu choices.
 */
#pragma once

#include "core.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "menustates/menustatemachine.h"
#include "projects/transformation/itransformation.h"
#include "toolchain/tools/drawing/drawingtoollogic.h"
#include "toolchain/tooltest.h"

#include <glm/geometric.hpp>

#include <vector>

inline constexpr glm::vec3 k_start(-0.15f, -0.2f, 1.2f), k_along(0.3f, 0, 0);

/// A scripted user who holds the drawing tool in both hands.
template <class Base>
class DrawingFixture : public Base
{
protected:
    using Button = ZR::VR::IController::Button;
    // Base depends on the template parameter, so its names are not found unqualified; hence this
    // constant, the alias above and the this-> on inherited calls.
    static constexpr auto Right = ZR::VR::Side::Right;

    void Start(VRSelector::State device = VRSelector::OpenVR)
    {
        this->Open({.voxelSize = {0.5f, 1, 2}});
        this->EnterVR(device);
        TakeTool();
    }

    // Apart from Start for tests that open the project and enter VR in their own way; both must
    // have happened before.
    void TakeTool()
    {
        for (const bool right : {true, false})
            this->GetCore().GetMenuStateMachine()->SelectTool(right, "DrawingTool");
        this->Step();
    }

    Tool& Hand() { return *this->Tools().GetToolFactory().FindTool("DrawingTool", true); }
    DrawingToolLogic& Logic() { return *Hand().template GetComponent<DrawingToolLogic>(); }
    DrawingManager& Drawing() { return *this->Volume().GetDrawingManager(); }
    const std::vector<DrawingManager::Stroke>& Strokes() { return *Drawing().GetUserStrokes(); }
    glm::vec3 ToProject(glm::vec3 world) { return this->Volume().GetTransformation()->WorldToLocal(world); }

    /// Holds the trigger while the tip moves from `from` by `along` in steps of a hundredth of a world unit.
    std::vector<glm::vec3> DrawStroke(glm::vec3 from, glm::vec3 along)
    {
        this->MoveProbe(Right, from);
        this->Press(Right, Button::Trigger);
        std::vector<glm::vec3> tips{ToProject(from)};
        // Rounded down: a length of 0.3 gives about 30 steps, and a path shorter than one step
        // gives none, so the trigger is only pressed and released.
        const int steps = int(glm::length(along) / 0.01f);
        for (int i = 1; i <= steps; ++i)
        {
            const glm::vec3 tip = from + along * (float(i) / float(steps));
            this->MoveProbe(Right, tip);
            tips.push_back(ToProject(tip));
        }
        this->Release(Right, Button::Trigger);
        return tips;
    }

    void Choose(glm::vec3 towards)
    {
        // The place to return to after the release, so that the next choice starts from the same
        // spot.
        const glm::vec3 tip = this->GetProbe(Right);
        this->Press(Right, Button::Touchpad);
        this->MoveProbe(Right, tip + 0.1f * towards);
        this->Release(Right, Button::Touchpad);
        this->MoveProbe(Right, tip);
    }
};
