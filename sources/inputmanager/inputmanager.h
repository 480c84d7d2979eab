#pragma once

#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"
#include "zrframework/zrevents/keycodes.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

/// Calls the actions that are bound to keys, mouse buttons and the wheel. Frame thread only.
class InputManager : public ZR::EventReceiver<ZR::BasicEvents::OnKeyEvent>,
                     public ZR::EventReceiver<ZR::BasicEvents::OnMouseButtonEvent>,
                     public ZR::EventReceiver<ZR::BasicEvents::OnScrollEvent>
{
public:
    using KeyCallback = std::function<void()>;

    /// The triggers of `ZR::MOUSE_WHEEL`; those of keys and buttons are sets of `ZR::KeyAction`.
    enum WheelTrigger : int
    {
        WheelUp = 8,
        WheelDown = 16
    };

    void Subscribe(ZR::EventManager& events);

    /// The callbacks of one key run in the order they were registered. An `owner` that may die before the manager
    /// must remove its callbacks.
    void RegisterKeyCallback(int key, int trigger, KeyCallback callback, const void* owner = nullptr);
    /// Takes effect at once, also from within a callback.
    void RemoveKeyCallbacks(const void* owner);

    void EventReceiver_OnEvent(const ZR::BasicEvents::OnKeyEvent& event) override;
    void EventReceiver_OnEvent(const ZR::BasicEvents::OnMouseButtonEvent& event) override;
    void EventReceiver_OnEvent(const ZR::BasicEvents::OnScrollEvent& event) override;

private:
    struct Binding
    {
        int trigger;
        KeyCallback callback;
        const void* owner;
    };

    void Invoke(int key, int action);

    std::map<int, std::vector<std::shared_ptr<Binding>>> m_bindings;
    float m_wheel = 0;
};
