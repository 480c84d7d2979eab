#pragma once

#include <memory>
#include <string>

class MenuStateMachine;
class ToolMenuSet;

/// What the managers beside the toolchain ask of it: the tools that the hands hold, a fresh start, and the menus with
/// which tools are chosen. `Toolchain` implements it. Frame thread only.
class ToolchainControls
{
public:
    /// Empty for a hand that holds nothing.
    virtual const std::string& GetRightToolName() const = 0;
    virtual const std::string& GetLeftToolName() const = 0;
    virtual void SelectDefaultTools() = 0;
    /// Has every tool load its controller model anew, as when the kind of headset has changed.
    virtual void InvalidateToolScenes() = 0;
    /// The tool bar and the tool menu of `machine`, kept in step with this toolchain, which they keep alive.
    virtual std::unique_ptr<ToolMenuSet> MakeMenus(MenuStateMachine& machine) = 0;

protected:
    ~ToolchainControls() = default;
};
