#pragma once

#include "toolchain/hands.h"

#include <cstdint>

class Tool;

namespace pugi
{
class xml_node;
}

/// The user of a session whose tool is being drawn.
struct RemoteUser
{
    int slot = 0;
    uint8_t hardwareType = 0; ///< A `ZR::VR::HeadsetType`, as that user sent it.
    float cutplaneAngleOffset = 0;
};

/// One duty of a `Tool`, which owns it. Made by class name through the `ToolchainRegistry`, with the tool as its only
/// argument. See docs/tools.md. Frame thread only.
class ToolComponent
{
public:
    using Button = Controller::Button;

    enum class InputMode
    {
        Queue, ///< Is offered an event only while nobody has consumed it.
        Always
    };

    explicit ToolComponent(Tool* tool) : m_tool(tool) {}
    ToolComponent(const ToolComponent&) = delete;
    ToolComponent& operator=(const ToolComponent&) = delete;
    virtual ~ToolComponent() = default;

    /// With its element of "Toolchain.xml". The components listed before it exist already.
    virtual void Init(const pugi::xml_node& /*component*/) {}

    // The controller of the tool's hand, then the other hand's or null. True consumes the event.
    virtual bool OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button) { return false; }
    virtual bool OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button) { return false; }
    virtual bool OnButtonTouch(const ControllerPtr&, const ControllerPtr&, Button) { return false; }
    virtual bool OnButtonUntouch(const ControllerPtr&, const ControllerPtr&, Button) { return false; }

    /// Each frame while the tool is held, and so has a controller.
    virtual void Update(float /*seconds*/) {}
    /// The hand has taken another tool or lost its controller: buttons that are down will not be heard coming up.
    virtual void OnPutAway() {}
    /// For each view, on an instance that all other users share; its controller is posed at that user's hand.
    virtual void DrawForRemoteUser(const RemoteUser& /*user*/) {}

    /// Asked of the scene only: a hidden one is neither prepared nor drawn.
    virtual bool IsHidden() const { return true; }
    /// Greys the tool out on the tool bar.
    virtual bool IsDisabled() const { return false; }

    /// The point, 7 cm ahead of the controller, with which tools touch things.
    glm::vec3 GetControllerTipWorldPosition(const ControllerPtr& controller) const;
    /// The origin if there is no project.
    glm::vec3 GetControllerTipProjectPosition(const ControllerPtr& controller) const;

    InputMode m_inputMode = InputMode::Always;
    int m_priority = 0; ///< In the queue, the greater comes first.

protected:
    Core& GetCore() const;

    Tool* const m_tool;
};
