#include "zrframework/zrevents/eventmanager.h"

#include <algorithm>
#include <atomic>

namespace ZR
{
void IEventChannel::Add(EventReceiverBase* object, void* receiver, uint8_t mask)
{
    const auto listed = std::ranges::find(m_subscriptions, object, &Subscription::object);
    if (listed != m_subscriptions.end())
        listed->mask = mask;
    else
        m_subscriptions.push_back({object, receiver, mask});
}

void IEventChannel::RemoveReceiver(const EventReceiverBase* object)
{
    const auto listed = std::ranges::find(m_subscriptions, object, &Subscription::object);
    if (listed == m_subscriptions.end())
        return;
    listed->object = nullptr;
    CloseGaps();
}

void IEventChannel::Post(const void* event, uint8_t mask, Deliver deliver)
{
    struct Posting
    {
        explicit Posting(IEventChannel& posting) : channel(posting) { ++channel.m_postDepth; }
        ~Posting()
        {
            --channel.m_postDepth;
            channel.CloseGaps();
        }
        IEventChannel& channel;
    } posting(*this);

    // By index and by copy: a receiver may make the list grow.
    for (size_t i = 0, count = m_subscriptions.size(); i < count; ++i)
    {
        const Subscription subscription = m_subscriptions[i];
        if (subscription.object && (subscription.mask & mask) && !subscription.object->m_eventsBlocked)
            deliver(subscription.receiver, event);
    }
}

void IEventChannel::CloseGaps()
{
    if (m_postDepth == 0)
        std::erase_if(m_subscriptions, [](const Subscription& subscription) { return !subscription.object; });
}

void EventManager::UnsubscribeAll(const EventReceiverBase* object)
{
    for (auto& [id, channel] : m_channels)
        channel->RemoveReceiver(object);
}

int EventManager::NewTypeId()
{
    static std::atomic<int> next = 0;
    return next++;
}
} // namespace ZR
