/*
 * Delivers each posted event at once to the subscribers of its type, in the order they joined. A
 * removal only nulls the entry at first, since erasing it would shift those that a running post
 * has yet to visit. `m_places` must hold the index of every live subscription, so it is renumbered
 * whenever the gaps are closed.
 */
#include "zrframework/zrevents/eventmanager.h"

#include <algorithm>
#include <atomic>

namespace ZR
{
void IEventChannel::Add(EventReceiverBase* object, void* receiver, uint8_t mask)
{
    // For a new object the stored index is the one that `push_back` is about to fill.
    const auto [place, isNew] = m_places.try_emplace(object, m_subscriptions.size());
    if (isNew)
        m_subscriptions.push_back({object, receiver, mask});
    else
        m_subscriptions[place->second].mask = mask;
}

void IEventChannel::RemoveReceiver(const EventReceiverBase* object)
{
    const auto place = m_places.find(object);
    if (place == m_places.end())
        return;
    m_subscriptions[place->second].object = nullptr;
    m_places.erase(place);
    // Closed once they are half the list, so that removing every subscriber takes linear time.
    if (2 * ++m_gapCount > m_subscriptions.size())
        CloseGaps();
}

void IEventChannel::Post(const void* event, uint8_t mask, Deliver deliver)
{
    // Its destructor lowers the depth even if a receiver throws. In nested posts only the
    // outermost closes gaps.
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
    if (m_postDepth != 0 || m_gapCount == 0)
        return;
    std::erase_if(m_subscriptions, [](const Subscription& subscription) { return !subscription.object; });
    m_gapCount = 0;
    // With gaps at 0 and 2 of four entries, those at 1 and 3 move to 0 and 1.
    for (size_t i = 0; i < m_subscriptions.size(); ++i)
        m_places[m_subscriptions[i].object] = i;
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
