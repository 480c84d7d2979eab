#pragma once

#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"
#include "zrframework/zrgui/zrguiactor.h"

/// An actor that hears the pointers.
///
/// Whoever handles a widget's event may destroy the widget, so posting is the last thing that a handler here does.
class GUIWidget : public GUIActor,
                  public ZR::EventReceiver<ZR::BasicEvents::GUIPointerMove>,
                  public ZR::EventReceiver<ZR::BasicEvents::GUIPointerButton>,
                  public ZR::EventReceiver<ZR::BasicEvents::OnScrollEvent>
{
public:
    /// Children subscribe first, and so hear each event before their parent.
    void Subscribe(ZR::EventManager* manager, uint8_t mask = 0xFF) override;
    void Unsubscribe() override;
    void SetInteractive(bool interactive) override;

protected:
    using PointerMove = ZR::BasicEvents::GUIPointerMove;
    using PointerButton = ZR::BasicEvents::GUIPointerButton;
    using Scroll = ZR::BasicEvents::OnScrollEvent;

    /// These get only events of the pointers 0 and 1.
    virtual void OnPointerMove(const glm::vec2& point, int pointer) = 0;
    virtual void OnPointerButton(const PointerButton& event) = 0;
    virtual void OnScroll(const Scroll&) {}

    /// If subscribed, subscribes the tree again, so that new children hear events too, and before this widget.
    void Resubscribe();

    /// Interactive, enabled and shown.
    bool TakesInput() const;
    bool IsUnder(int pointer) const { return m_hovered[pointer] && TakesInput(); }

    /// Carries the action and the argument; all else is false or zero.
    ZR::BasicEvents::GUIAction MakeAction(int pointer) const;

    /// A function that posts as this widget does, and that may outlive it.
    auto GetPoster() const
    {
        return [manager = m_manager, mask = m_eventMask](const auto& event) {
            if (manager)
                manager->Post(event, mask);
        };
    }

    template <typename Event>
    void Post(const Event& event) const
    {
        GetPoster()(event);
    }

private:
    void EventReceiver_OnEvent(const PointerMove& event) final;
    void EventReceiver_OnEvent(const PointerButton& event) final;
    void EventReceiver_OnEvent(const Scroll& event) final;

    ZR::EventManager* m_manager = nullptr;
    uint8_t m_eventMask = 0xFF;
    bool m_interactive = true;
    const GUIWidget* m_subscriber = nullptr; ///< This widget while subscribed, which a clone therefore is not.
};
