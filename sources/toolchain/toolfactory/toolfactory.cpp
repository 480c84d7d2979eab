/*
 * Parses the tools list and builds four separate tools from each entry, a left and a right one for
 * both the remote and the local set. Build makes the tool, lets the registry attach a component
 * for each element and then fixes the input order. The lookups share Find and differ in the set
 * they search; GetTool also prepares the scene before it returns the tool.
 */
#include "toolchain/toolfactory/toolfactory.h"

#include "toolchain/toolfactory/toolchainregistry.h"
#include "zrframework/zrfilesystem/zrresourcefile.h"
#include "zrframework/zrlog.h"

#include <pugixml.hpp>

#include <algorithm>

namespace
{
constexpr const char* k_toolsFile = "Toolchain.xml";
constexpr std::string_view k_unlistedTool = "ToolSelector";

ToolInfo ReadInfo(const pugi::xml_node& entry)
{
    // pugixml gives an empty text or 0 for a missing attribute or child, so an incomplete entry
    // still yields a usable record.
    return {.name = entry.attribute("name").value(),
            .icon = entry.attribute("icon").value(),
            .displayName = entry.attribute("displayName").value(),
            .description = entry.child("description").attribute("text").value(),
            .voiceCmd = entry.attribute("voiceCmd").value(),
            .order = entry.attribute("order").as_int()};
}

ToolPtr Find(const auto& tools, const std::string& name, bool rightHand)
{
    const auto found = tools.find(name);
    // The bool is the array index: false gives 0, the left hand, and true gives 1, the right.
    return found != tools.end() ? found->second[rightHand] : nullptr;
}
} // namespace

void ToolFactory::LoadTools()
{
    Print(LogInfo, "Reading tools list: %s", k_toolsFile);
    if (const std::optional<std::string> xml = ZR::ReadResource(k_toolsFile))
        AddTools(*xml);
    else
        QZERROR("Missing file: %s", k_toolsFile);
}

void ToolFactory::AddTools(std::string_view xml)
{
    pugi::xml_document document;
    document.load_buffer(xml.data(), xml.size());
    for (ToolSet* tools : {&m_remote, &m_local})
    {
        // Without a "tools" root the null node has no children, and nothing is added.
        for (const pugi::xml_node entry : document.child("tools").children("tool"))
        {
            for (const bool right : {true, false})
                (*tools)[entry.attribute("name").value()][right] = Build(entry, right);
        }
    }
}

ToolPtr ToolFactory::Build(const pugi::xml_node& entry, bool rightHand) const
{
    auto tool = std::make_shared<Tool>(m_core, m_toolchain, ReadInfo(entry), rightHand);
    for (const pugi::xml_node element : entry.children("component"))
    {
        ToolComponent* component = ToolchainRegistry::CreateByName(tool.get(), element.attribute("class").value());
        if (!component)
            continue;
        // Init runs first, so the mode and priority set below replace whatever it may have set for
        // them.
        component->Init(element);
        // Any other text, or no attribute at all, means Always.
        const bool isQueued = std::string_view(element.attribute("inputmode").value()) == "queue";
        component->m_inputMode = isQueued ? ToolComponent::InputMode::Queue : ToolComponent::InputMode::Always;
        component->m_priority = element.attribute("priority").as_int();
    }
    // Only now does each component have its mode and priority.
    tool->BuildInputOrder();
    return tool;
}

ToolPtr ToolFactory::GetTool(const std::string& name, bool rightHand) const
{
    ToolPtr tool = FindTool(name, rightHand);
    if (tool)
        tool->InitSceneIfNeeded();
    return tool;
}

ToolPtr ToolFactory::FindTool(const std::string& name, bool rightHand) const { return Find(m_local, name, rightHand); }

ToolPtr ToolFactory::GetRemoteTool(const std::string& name, bool rightHand) const
{
    return Find(m_remote, name, rightHand);
}

std::vector<ToolInfo> ToolFactory::GetToolList() const
{
    std::vector<ToolInfo> list;
    for (const auto& [name, pair] : m_local)
    {
        // Left out of the list only: FindTool and GetTool still find it.
        if (name != k_unlistedTool)
            list.push_back(pair[true]->GetInfo());
    }
    // The map iterates by name and the sort is stable, so equal orders stay alphabetical: A, B and
    // C with orders 2, 1, 1 come out as B, C, A.
    std::ranges::stable_sort(list, {}, &ToolInfo::order);
    return list;
}

void ToolFactory::ForEachLocalTool(const std::function<void(Tool&)>& function) const
{
    for (const auto& [name, pair] : m_local)
    {
        function(*pair[true]);
        function(*pair[false]);
    }
}
