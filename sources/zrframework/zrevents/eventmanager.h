#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ZR
{
class EventManager;

/// A mask is a set of groups; a receiver hears a post if the two masks share a group.
inline constexpr uint8_t k_allEventGroups = 255;

/// What the receivers of one object have in common, however many types it listens to.
class EventReceiverBase
{
public:
    /// Silences the whole object without changing its subscriptions.
    bool m_eventsBlocked = false;
};

/// Derive from this once for each type of event to hear. It unsubscribes itself when destroyed, so the manager must
/// outlive it. Subscriptions belong to an object and are not copied.
template <typename T>
class EventReceiver : public virtual EventReceiverBase
{
public:
    EventReceiver() = default;
    EventReceiver(const EventReceiver& other) : EventReceiverBase(), m_eventManager(other.m_eventManager) {}
    EventReceiver& operator=(const EventReceiver& other);
    virtual ~EventReceiver();

    virtual void EventReceiver_OnEvent(const T& event) = 0;

protected:
    /// The manager last subscribed with, or null.
    EventManager* m_eventManager = nullptr;

private:
    friend class EventManager;
};

/// The subscribers to one type of event, in order. They may come, go and post again during a delivery.
class IEventChannel
{
public:
    virtual ~IEventChannel() = default;

    void RemoveReceiver(const EventReceiverBase* object);

protected:
    using Deliver = void (*)(void* receiver, const void* event);

    void Add(EventReceiverBase* object, void* receiver, uint8_t mask);
    void Post(const void* event, uint8_t mask, Deliver deliver);

private:
    struct Subscription
    {
        EventReceiverBase* object; ///< Null once removed; the gap is closed when no post is under way.
        void* receiver;
        uint8_t mask;
    };

    /// Drops the removed subscriptions, unless a post is under way.
    void CloseGaps();

    std::vector<Subscription> m_subscriptions;
    /// Where each subscribed object is listed, so that menus of thousands of widgets come and go in linear time.
    std::unordered_map<const EventReceiverBase*, size_t> m_places;
    size_t m_gapCount = 0;
    int m_postDepth = 0;
};

template <typename T>
class EventChannel final : public IEventChannel
{
    friend class EventManager;

    void Add(EventReceiver<T>* receiver, uint8_t mask) { IEventChannel::Add(receiver, receiver, mask); }

    void Post(const T& event, uint8_t mask)
    {
        IEventChannel::Post(&event, mask, [](void* receiver, const void* posted) {
            static_cast<EventReceiver<T>*>(receiver)->EventReceiver_OnEvent(*static_cast<const T*>(posted));
        });
    }
};

/// Typed publish and subscribe. Frame thread only; a post returns when every receiver has handled it.
class EventManager
{
public:
    /// Subscribing again changes the mask and keeps the place in line. A new receiver misses a post under way.
    template <typename T>
    void Subscribe(EventReceiver<T>* receiver, uint8_t mask = k_allEventGroups)
    {
        if (receiver->m_eventManager && receiver->m_eventManager != this)
            receiver->m_eventManager->Unsubscribe(receiver);
        GetChannel<T>().Add(receiver, mask);
        receiver->m_eventManager = this;
    }

    template <typename T>
    void Unsubscribe(EventReceiver<T>* receiver)
    {
        GetChannel<T>().RemoveReceiver(receiver);
    }

    /// Takes the object off every channel.
    void UnsubscribeAll(const EventReceiverBase* object);

    template <typename T>
    void Post(const T& event, uint8_t mask = k_allEventGroups)
    {
        GetChannel<T>().Post(event, mask);
    }

    template <typename T>
    EventChannel<T>& GetChannel()
    {
        std::unique_ptr<IEventChannel>& channel = m_channels[GetTypeId<T>()];
        if (!channel)
            channel = std::make_unique<EventChannel<T>>();
        return static_cast<EventChannel<T>&>(*channel);
    }

    /// Ids follow the order of first use, so they mean nothing outside this process.
    template <typename T>
    static int GetTypeId()
    {
        static const int id = NewTypeId();
        return id;
    }

private:
    static int NewTypeId();

    std::map<int, std::unique_ptr<IEventChannel>> m_channels;
};

template <typename T>
EventReceiver<T>& EventReceiver<T>::operator=(const EventReceiver& other)
{
    m_eventsBlocked = other.m_eventsBlocked;
    if (!m_eventManager)
        m_eventManager = other.m_eventManager;
    return *this;
}

template <typename T>
EventReceiver<T>::~EventReceiver()
{
    if (m_eventManager)
        m_eventManager->Unsubscribe(this);
}
} // namespace ZR
