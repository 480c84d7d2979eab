#pragma once

#include "toolchain/toolcomponent.h"
#include "toolchain/tools/decorator/rules/decoratorstates.h"

#include <functional>
#include <memory>

class DecoratorToolManager;
class DecoratorToolScene;

namespace ZR
{
class Texture;
}

/// Points things out with arrows and boxes: two trigger clicks give an arrow, from its head to its tail, or a box
/// between two opposite corners; holding the trigger on the second cancels. With the grip held, what the tip touches is
/// selected and the trigger deletes it. The decorations belong to the project's `DecoratorToolManager`, which shares
/// them.
class DecoratorToolLogic : public ToolComponent
{
public:
    /// Held this long, the trigger cancels the decoration in progress.
    static constexpr float k_cancelSeconds = 0.75f;

    using ToolComponent::ToolComponent;
    ~DecoratorToolLogic() override;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    DecoratorState GetState() const { return m_state; }
    bool GetBoxMode() const { return m_boxMode; }
    void SetBoxMode(bool boxMode);
    /// Between arrows and boxes, keeping a first point.
    void ToggleMode();
    /// Into or out of selection.
    void ToggleSelection();
    /// Back to waiting for an arrow, or to selecting.
    void Reset();

private:
    enum Icon
    {
        Show,
        Hide,
        Arrow,
        Box,
        IconCount
    };

    DecoratorToolScene* GetScene() const;
    void SetRadialItems(const DecoratorToolManager& decorations);
    void PlaceFirstPoint(const ControllerPtr& controller, float scale);
    void PushDecoration(DecoratorToolManager& decorations, const ControllerPtr& controller, float scale);
    void FollowHold(float seconds);
    void SetState(DecoratorState state);

    DecoratorState m_state = DecoratorState::ArrowWaiting;
    bool m_boxMode = false;
    bool m_holdTiming = false;
    bool m_skipRelease = false;
    float m_holdSeconds = 0;
    glm::vec4 m_firstPoint{0};
    std::function<void()> m_toggleMode;
    std::shared_ptr<ZR::Texture> m_icons[IconCount];
};
