/*
 * Stores a tool's components in slots indexed by type id, and derives from them a list of raw
 * pointers in the order in which input is offered. Attaching a component rebuilds that list,
 * dispatch walks it, and the disabled test scans it. Scene loading and the search for the other
 * controller go through the typed lookup of the slots.
 */
#include "toolchain/tool.h"

#include "toolchain/components/defaulttooldevices.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolscene.h"

#include <algorithm>
#include <atomic>

using InputMode = ToolComponent::InputMode;

Tool::Tool(Core* core, Toolchain* toolchain, ToolInfo info, bool isRightHand)
    : m_core(core), m_toolchain(toolchain), m_info(std::move(info)), m_isRightHand(isRightHand)
{
}

size_t Tool::NewTypeId()
{
    static std::atomic<size_t> next = 0;
    return next++;
}

ToolComponent* Tool::Attach(size_t typeId, std::unique_ptr<ToolComponent> component)
{
    if (typeId >= m_componentsByType.size())
        m_componentsByType.resize(typeId + 1);
    // A replaced component dies here, which leaves its pointer in `m_inputOrder` until the rebuild
    // below.
    m_componentsByType[typeId] = std::move(component);
    BuildInputOrder();
    return m_componentsByType[typeId].get();
}

void Tool::ForEachComponent(const std::function<void(ToolComponent&)>& function) const
{
    for (const auto& component : m_componentsByType)
    {
        if (component)
            function(*component);
    }
}

void Tool::BuildInputOrder()
{
    m_inputOrder.clear();
    ForEachComponent([this](ToolComponent& component) { m_inputOrder.push_back(&component); });
    // "Always" components come first, then the queue by falling priority; equals keep their type
    // id order. One "always" component and queued ones of priority 1 and 5 end up as always, 5, 1.
    std::ranges::stable_sort(m_inputOrder, [](const ToolComponent* a, const ToolComponent* b) {
        return b->m_inputMode == InputMode::Queue &&
               (a->m_inputMode == InputMode::Always || a->m_priority > b->m_priority);
    });
}

bool Tool::DispatchInput(const std::function<bool(ToolComponent&)>& offer) const
{
    bool consumed = false;
    for (ToolComponent* component : m_inputOrder)
    {
        // After the first queued component all the rest are queued too, so the loop can stop. An
        // "always" component that consumes the event also shuts out the queue.
        if (consumed && component->m_inputMode == InputMode::Queue)
            break;
        consumed |= offer(*component);
    }
    return consumed;
}

void Tool::InitSceneIfNeeded()
{
    // The flag stays set while the scene is hidden, so the model loads once the scene shows.
    ToolScene* scene = m_sceneInitPending ? GetComponent<ToolScene>() : nullptr;
    if (!scene || scene->IsHidden())
        return;
    scene->LoadControllerModel(m_isRightHand);
    m_sceneInitPending = false;
}

bool Tool::IsDisabled() const { return std::ranges::any_of(m_inputOrder, &ToolComponent::IsDisabled); }

ControllerPtr Tool::GetOtherController() const
{
    const auto* devices = GetComponent<DefaultToolDevices>();
    if (!devices)
        return nullptr;
    return devices->GetPrimaryController() == m_controller ? devices->GetSecondaryController()
                                                           : devices->GetPrimaryController();
}

const Tool* Tool::GetOtherHandTool() const
{
    return m_toolchain ? m_toolchain->GetHeldTool(!m_isRightHand).get() : nullptr;
}
