#pragma once

#include "toolchain/toolcomponent.h"

#include <array>
#include <bitset>

class VoxelProject;

/// The tool that every hand starts with. The trigger or the grip holds the data, which then follows the hand; two hands
/// on the same data move, turn and scale it. Of two volumes it takes the one that the tip is in, or else both.
class TransformationTool : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override { Release(); }

private:
    static constexpr size_t k_volumeCount = 2; ///< The loaded one, and the attached one.
    using Volumes = std::bitset<k_volumeCount>;

    VoxelProject* GetVolume(size_t index) const;
    Volumes Pick() const;
    /// The other hand's tool, if it holds any of what this one holds.
    TransformationTool* GetPartner() const;
    /// Makes the present poses those from which the motion is reckoned.
    void Rebase();
    void Release();
    bool HasDataChanged() const;
    void Drag();
    glm::mat4 GetTwoHandedMotion(const TransformationTool& left) const;
    void ShowBoundingBoxes() const;

    void SetPointerOn(bool on);
    void DrawPointer() const;
    void ToggleSpin() const;

    Volumes m_held;
    /// The trigger or the grip, whichever began the grab.
    Button m_grabButton = Controller::Trigger;
    std::array<glm::mat4, k_volumeCount> m_volumesAtGrab{};
    std::array<std::string, k_volumeCount> m_namesAtGrab;
    glm::mat4 m_handAtGrab{1};
    glm::vec3 m_tipAtGrab{0};
    glm::vec3 m_lastHapticPosition{0};
    bool m_pointerOn = false;
};
