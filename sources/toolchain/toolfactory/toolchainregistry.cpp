/*
 * Maps class names to functions that attach a component of that class to a given tool.
 */
#include "toolchain/toolfactory/toolchainregistry.h"

#include "zrframework/zrlog.h"

#include <map>

namespace
{
auto& GetFactories()
{
    // Built on first use: registrations run during static initialisation, whose order across
    // source files is unspecified.
    static std::map<std::string, ToolComponent* (*)(Tool&)> factories;
    return factories;
}
} // namespace

void ToolchainRegistry::Add(const char* className, Factory factory)
{
    Print(LogInfo, "Registered toolchain class: %s", className);
    GetFactories()[className] = factory;
}

ToolComponent* ToolchainRegistry::CreateByName(Tool* tool, const std::string& className)
{
    const auto found = GetFactories().find(className);
    return found != GetFactories().end() ? found->second(*tool) : nullptr;
}
