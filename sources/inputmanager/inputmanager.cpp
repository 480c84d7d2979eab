/*
 * Maps input events to registered callbacks. Keys, mouse buttons and the wheel share one table,
 * and each event handler reduces its event to a code and an action for `Invoke`, which runs the
 * bindings whose trigger matches.
 */
#include "inputmanager/inputmanager.h"

#include <cmath>

using namespace ZR::BasicEvents;

void InputManager::Subscribe(ZR::EventManager& events)
{
    events.Subscribe<OnMouseButtonEvent>(this);
    events.Subscribe<OnKeyEvent>(this);
    events.Subscribe<OnScrollEvent>(this);
}

void InputManager::RegisterKeyCallback(int key, int trigger, KeyCallback callback, const void* owner)
{
    m_bindings[key].push_back(std::make_shared<Binding>(Binding{trigger, std::move(callback), owner}));
}

void InputManager::RemoveKeyCallbacks(const void* owner)
{
    for (auto& [key, bindings] : m_bindings)
        std::erase_if(bindings, [owner](const auto& binding) { return binding->owner == owner; });
}

void InputManager::EventReceiver_OnEvent(const OnKeyEvent& event) { Invoke(event.key, event.action); }

void InputManager::EventReceiver_OnEvent(const OnMouseButtonEvent& event) { Invoke(event.button, event.action); }

void InputManager::EventReceiver_OnEvent(const OnScrollEvent& event)
{
    // A trackpad sends fractions of a notch.
    m_wheel += event.delta;
    if (std::abs(m_wheel) < 1)
        return;

    const WheelTrigger direction = m_wheel > 0 ? WheelUp : WheelDown;
    // The remainder is dropped and one event gives one call: three scrolls of 0.4 fire once at
    // 1.2, and so does a single scroll of 3.
    m_wheel = 0;
    Invoke(ZR::MOUSE_WHEEL, direction);
}

void InputManager::Invoke(int key, int action)
{
    const auto found = m_bindings.find(key);
    if (found == m_bindings.end() || action == ZR::ACTION_UNKNOWN)
        return;

    // A callback may close the project and with it remove later callbacks, or add new ones.
    const std::vector<std::weak_ptr<Binding>> candidates(found->second.begin(), found->second.end());
    for (const auto& candidate : candidates)
    {
        // A binding removed by an earlier callback no longer locks and is skipped. The lock also
        // keeps a binding alive while its own callback removes it. Triggers are bit sets, so one
        // shared bit is enough.
        if (const auto binding = candidate.lock(); binding && (binding->trigger & action))
            binding->callback();
    }
}
