#pragma once

#include "toolchain/toolcomponent.h"

#include <optional>

/// With the setting "grabMove", the trigger grabs the world, and users pull themselves through it. One hand holds it at
/// a time: the one that grabbed last.
class MovementComponent : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override { m_grab.reset(); }

private:
    struct Grab
    {
        glm::vec3 anchor; ///< The controller in the room.
        glm::vec3 worldTranslation;
        float worldAngle;
    };

    bool IsAllowed() const;
    void StartGrab();
    void EndGrab();

    std::optional<Grab> m_grab;
};
