#pragma once

#include "toolchain/tool.h"

#include <array>
#include <map>
#include <string_view>

/// Builds and keeps the tools of "Toolchain.xml": each once for either hand of the user, and once more for drawing
/// either hand of the other users. Frame thread only.
class ToolFactory
{
public:
    /// Both are borrowed, and lent to the tools.
    ToolFactory(Core* core, Toolchain* toolchain) : m_core(core), m_toolchain(toolchain) {}

    void LoadTools();
    /// From a document like that file. A tool replaces an earlier one of its name; an unknown class is left out.
    void AddTools(std::string_view xml);

    // All of these are null for an unknown name.
    /// With its scene prepared.
    ToolPtr GetTool(const std::string& name, bool rightHand) const;
    ToolPtr FindTool(const std::string& name, bool rightHand) const;
    ToolPtr GetRemoteTool(const std::string& name, bool rightHand) const;

    /// The tools that the user can choose, in the order of the tool bar.
    std::vector<ToolInfo> GetToolList() const;
    void ForEachLocalTool(const std::function<void(Tool&)>& function) const;

private:
    /// For each name, the left hand's and the right's.
    using ToolSet = std::map<std::string, std::array<ToolPtr, 2>>;

    ToolPtr Build(const pugi::xml_node& entry, bool rightHand) const;

    Core* m_core;
    Toolchain* m_toolchain;
    ToolSet m_local, m_remote;
};
