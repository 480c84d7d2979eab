#pragma once

#include "toolchain/toolcomponent.h"

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ToolMenuHandler;
class ToolScene;
class Toolchain;

/// What "Toolchain.xml" says about a tool.
struct ToolInfo
{
    std::string name = {}; ///< Its key, which is also sent to peers.
    std::string icon = {};
    std::string displayName = {};
    std::string description = {};
    std::string voiceCmd = {};
    int order = 0;
};

/// What one hand holds: a set of components, at most one of each class, one scene and one menu handler. Each hand has
/// its own instance of every tool. Frame thread only.
class Tool
{
public:
    /// Borrows the core and the toolchain.
    Tool(Core* core, Toolchain* toolchain, ToolInfo info, bool isRightHand);

    /// Replaces the component of the same class, or the other scene or menu handler.
    template <class T>
    T* AddComponent()
    {
        auto component = std::make_unique<T>(this);
        return static_cast<T*>(Attach(GetTypeId<T>(), std::move(component)));
    }

    /// Null if the tool has none.
    template <class T>
    T* GetComponent() const
    {
        const size_t id = GetTypeId<T>();
        return id < m_componentsByType.size() ? dynamic_cast<T*>(m_componentsByType[id].get()) : nullptr;
    }

    /// The same of the tool in the other hand.
    template <class T>
    T* GetOtherHandComponent() const
    {
        const Tool* other = GetOtherHandTool();
        return other ? other->GetComponent<T>() : nullptr;
    }

    void ForEachComponent(const std::function<void(ToolComponent&)>& function) const;

    /// After the input modes or priorities have changed.
    void BuildInputOrder();
    /// Offers an event to every "always" component, then to the queue until one consumes it. True if any did.
    bool DispatchInput(const std::function<bool(ToolComponent&)>& offer) const;

    /// Has the scene load the controller's model, unless it has since the last `InvalidateScene`.
    void InitSceneIfNeeded();
    void InvalidateScene() { m_sceneInitPending = true; }
    bool IsDisabled() const;

    Core* GetCore() const { return m_core; }
    Toolchain* GetToolchain() const { return m_toolchain; }
    const ToolInfo& GetInfo() const { return m_info; }
    const std::string& GetName() const { return m_info.name; }
    bool IsRightHand() const { return m_isRightHand; }

    /// The one that holds the tool or held it last; null before that.
    const ControllerPtr& GetController() const { return m_controller; }
    void SetController(ControllerPtr controller) { m_controller = std::move(controller); }
    /// Null if the user has only one.
    ControllerPtr GetOtherController() const;

    /// Selects the labels of the trigger and the dial.
    int GetLabelVariant() const { return m_labelVariant; }
    void SetLabelVariant(int variant) { m_labelVariant = variant; }

private:
    template <class T>
    static size_t GetTypeId()
    {
        if constexpr (std::derived_from<T, ToolScene> && !std::same_as<T, ToolScene>)
            return GetTypeId<ToolScene>();
        else if constexpr (std::derived_from<T, ToolMenuHandler> && !std::same_as<T, ToolMenuHandler>)
            return GetTypeId<ToolMenuHandler>();
        else
        {
            static const size_t id = NewTypeId();
            return id;
        }
    }

    static size_t NewTypeId();
    ToolComponent* Attach(size_t typeId, std::unique_ptr<ToolComponent> component);
    const Tool* GetOtherHandTool() const;

    std::vector<std::unique_ptr<ToolComponent>> m_componentsByType;
    std::vector<ToolComponent*> m_inputOrder;
    ControllerPtr m_controller;
    Core* m_core;
    Toolchain* m_toolchain;
    ToolInfo m_info;
    int m_labelVariant = 0;
    bool m_isRightHand;
    bool m_sceneInitPending = true;
};

using ToolPtr = std::shared_ptr<Tool>;
