#pragma once

#include "foundation/records/placedlabelinfo.h"
#include "toolchain/toolcomponent.h"
#include "toolchain/tools/common/dial/touchpaddial.h"

#include <memory>

class LabelManager;
class VoxelProject;

namespace ZR
{
class Texture;
}

/// Places the project's label texts at the tip with the trigger, moves a label that the trigger grabs, and deletes
/// with the grip held. The thumb circling on the pad steps through the texts; the radial menu sizes new labels and
/// shows or hides them all.
class LabelToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~LabelToolLogic() override;

    /// In world units, for each step of the radial menu's size.
    static constexpr float k_sizePerStep = 0.00025f;
    static constexpr int k_maxSizeStep = 7;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    void ToggleShowLabels();
    int GetTextIndex() const { return m_textIndex; }
    float GetLabelSize() const { return m_labelSize; }
    bool IsMoving() const { return m_moving; }

private:
    enum Icon
    {
        Show,
        Hide,
        Next,
        Previous,
        IconCount
    };

    void SetRadialItems();
    void StepSize(int change);
    void ReleaseTrigger(VoxelProject& project, const ControllerPtr& controller);
    void FinishMove(LabelManager& labels);
    Records::PlacedLabelInfo* MovedLabel(const LabelManager& labels) const;
    void FollowDial(LabelManager& labels, float seconds);
    void Hover(VoxelProject& project, const glm::vec3& tip);
    void Preview(const LabelManager& labels, const glm::vec3& tip) const;
    void DrawDeleteCursor(VoxelProject* project, const glm::vec3& tip) const;
    void DrawCross(const glm::vec3& at, float halfLength, float width, const glm::ivec4& color) const;

    Records::PlacedLabelInfo* m_hovered = nullptr; ///< Borrowed from the manager's list, which may drop it.
    glm::vec3 m_savedPosition{0};                  ///< Where the moved label was.
    glm::vec3 m_movedTo{0};                        ///< Where the move last put it.
    int m_textIndex = 0;
    float m_labelSize = 0;
    int m_sizeStep = 3;
    TouchpadDial m_dial;
    int m_rememberedStep = 0;
    bool m_gripHeld = false;
    bool m_moving = false;
    std::shared_ptr<ZR::Texture> m_icons[IconCount];
};
