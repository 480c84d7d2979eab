#pragma once

#include "toolchain/components/swipemodes.h"

#include <memory>

/// Turning, flying and the gestures of the teleport. It passes everything to the mode that suits the controllers.
class SwipeControlComponent : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override { m_activeMode.reset(); }

    bool UsesThumbstick() const { return m_activeMode && m_activeMode->UsesThumbstick(); }
    /// Abandons the gesture under way, for when the thumb is busy with something else.
    void ResetActiveMode();
    SwipeDirection GetDirection() const { return m_activeMode ? m_activeMode->GetDirection() : SwipeDirection::None; }

private:
    std::unique_ptr<SwipeMode> m_activeMode; ///< Null until the first update with a headset.
};
