#pragma once

#include "toolchain/tool.h"

#include <string>

/// Makes components by the class names that "Toolchain.xml" uses. Filled while the library loads, read-only afterwards.
///
/// A class enters from its own source file:
///
///     const bool k_registered = ToolchainRegistry::Register<CutPlane>("CutPlane");
class ToolchainRegistry
{
public:
    template <class T>
    static bool Register(const char* className)
    {
        Add(className, [](Tool& tool) -> ToolComponent* { return tool.AddComponent<T>(); });
        return true;
    }

    /// The new component, attached to the tool; null if no class has that name.
    static ToolComponent* CreateByName(Tool* tool, const std::string& className);

private:
    using Factory = ToolComponent* (*)(Tool&);

    static void Add(const char* className, Factory factory);
};
