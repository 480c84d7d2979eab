#pragma once

#include "toolchain/toolcomponent.h"

#include <vector>

/// Tells a tool's components which controller is which. Any of them may be null.
class DefaultToolDevices : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    /// The right hand is the primary one. A role without its hand goes to the first spare controller of `devices`.
    void SetControllers(const std::vector<ControllerPtr>& devices, ControllerPtr left, ControllerPtr right);

    const ControllerPtr& GetPrimaryController() const { return m_primary; }
    const ControllerPtr& GetSecondaryController() const { return m_secondary; }
    const ControllerPtr& GetRightController() const { return m_primary; }
    const ControllerPtr& GetLeftController() const { return m_secondary; }
    bool HasSecondaryController() const { return m_secondary != nullptr; }
    /// The one behind a pointer of the GUI.
    const ControllerPtr& GetPointerController(int pointer) const { return pointer == 0 ? m_primary : m_secondary; }

private:
    ControllerPtr m_primary, m_secondary;
};
