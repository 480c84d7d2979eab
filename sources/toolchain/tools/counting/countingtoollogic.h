/*
 * Declares the part of the counting tool that reacts to the controller. Button callbacks, a
 * per-frame update and a put-away hook override ToolComponent, and the private helpers divide that
 * work into editing at the tip, drawing cursors and following the two prompts. The small state at
 * the end is shared by these helpers across calls.
 */
#pragma once

#include "toolchain/toolcomponent.h"

#include <array>
#include <memory>

class CountingPointManager;
class CountingToolScene;
class VoxelProject;

namespace ZR
{
class Texture;
}

/// Places, recolours and erases the counting points of the current project with the trigger; works through the
/// results of automatic counting with the two prompts; and steps through the regions of a proofreading session from
/// the radial menu.
class CountingToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~CountingToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;

private:
    // IconCount must stay last: it is the length of m_icons, 8 with the entries above, so a new
    // icon goes in before it.
    enum Icon
    {
        Show,
        Hide,
        ShowOutsideRegion,
        HideOutsideRegion,
        Next,
        Previous,
        Cyan,
        Magenta,
        IconCount
    };

    CountingToolScene* GetScene() const;
    int GetColor() const;
    float GetReach(const VoxelProject& project) const;

    void EditAtTip(VoxelProject& project, const ControllerPtr& controller);
    void EditCountingPoint(CountingPointManager& points, const glm::vec3& tip, float reach, bool thumbOnPad);
    // Takes the tip by value, unlike EditCountingPoint, so a change to it inside does not reach
    // the caller.
    void EditProofPoint(CountingPointManager& points, glm::vec3 tip, float reach, bool thumbOnPad);
    void SetRadialItems(const VoxelProject& project);

    void FollowGrip();
    void ClosePrompts();
    void DrawCursor(VoxelProject& project, float seconds);
    void DrawEraser(VoxelProject& project, const glm::vec3& tip);
    void EraseWhileHeld(CountingPointManager& points, float seconds);
    void DrawColorCursor(const VoxelProject& project, const glm::vec3& tip);
    void FollowColorPrompt(CountingPointManager& points);
    void FollowSavePrompt(CountingPointManager& points);
    void OpenColorPrompt();
    void OpenSavePrompt();
    // Takes the flag by reference, so one function can serve both m_savePromptOpen and
    // m_colorPromptOpen.
    void ClosePrompt(bool& open);

    // One slot for each Icon value before IconCount; the slots are null until textures are
    // assigned.
    std::array<std::shared_ptr<ZR::Texture>, IconCount> m_icons;
    glm::vec3 m_lastPick{0};
    float m_eraserHeldSeconds = 0;
    bool m_triggerHeld = false;
    bool m_savePromptOpen = false;
    bool m_colorPromptOpen = false;
};
