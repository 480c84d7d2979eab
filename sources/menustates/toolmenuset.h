#pragma once

#include <string>

/// The menus with which tools are chosen. The toolchain makes them, and the menu state machine owns and steps them.
/// Frame thread only.
class ToolMenuSet
{
public:
    virtual ~ToolMenuSet() = default;

    /// Also rebuilds the menu of a tool that the hand holds already. An unknown name is ignored.
    virtual void SelectTool(bool rightHand, const std::string& toolName) = 0;
    virtual void OnProjectChanged() = 0;
    virtual void Update() = 0;
};
