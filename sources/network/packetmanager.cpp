/*
 * Keeps received and unsent packets in two queues, each with its own lock, so that reading the one
 * never holds up queueing on the other. Sending appends and wakes the worker, which takes the
 * whole queue with TakeSendQueue and reports through SetPacketsInHand what it still holds. Unsent
 * therefore means the queue plus the in-hand totals, and WaitUntilSent sleeps until both are zero
 * or m_stop is set.
 */
#include "network/packetmanager.h"

void PacketManager::WaitUntilSent()
{
    std::unique_lock lock(m_sendLock);
    m_sendDrained.wait(lock, [this] { return m_stop || (m_sendQueue.empty() && m_packetsInHand == 0); });
}

Network::Packet PacketManager::PopReceived()
{
    std::lock_guard lock(m_receiveLock);
    if (m_receiveQueue.empty())
        return {};

    Network::Packet packet = std::move(m_receiveQueue.front());
    m_receiveQueue.pop_front();
    return packet;
}

int PacketManager::Send(Network::Packet packet)
{
    std::unique_lock lock(m_sendLock);
    m_sendQueue.push_back(std::move(packet));
    // Read before the unlock, because the worker may empty the queue right after it.
    const bool isFirst = m_sendQueue.size() == 1;
    lock.unlock();

    // The worker takes the whole queue at once, so one wake-up serves all of it.
    if (isFirst)
        m_sendWakeup.Wake();
    return 0;
}

void PacketManager::SendLatest(std::vector<Network::Packet> chunks)
{
    {
        std::lock_guard lock(m_sendLock);
        // Reaches only what is still queued. Chunks the worker has taken keep their message
        // number, by which it can tell them from the new ones.
        std::erase_if(m_sendQueue, [](const Network::Packet& queued) { return queued.latestMessage != 0; });
        ++m_latestMessage;
        for (Network::Packet& chunk : chunks)
        {
            chunk.latestMessage = m_latestMessage;
            m_sendQueue.push_back(std::move(chunk));
        }
    }
    m_sendWakeup.Wake();
}

uint32_t PacketManager::GetReceivedCount()
{
    std::lock_guard lock(m_receiveLock);
    return static_cast<uint32_t>(m_receiveQueue.size());
}

size_t PacketManager::GetUnsentCount()
{
    std::lock_guard lock(m_sendLock);
    return m_sendQueue.size() + m_packetsInHand;
}

size_t PacketManager::GetUnsentBytes()
{
    std::lock_guard lock(m_sendLock);
    size_t bytes = m_bytesInHand;
    for (const Network::Packet& packet : m_sendQueue)
        bytes += packet.length;
    return bytes;
}

void PacketManager::RequestStop()
{
    {
        std::lock_guard lock(m_sendLock);
        // Set under the lock although it is atomic: otherwise WaitUntilSent could test it, miss
        // the change and then sleep through the notification.
        m_stop = true;
    }
    m_sendDrained.notify_all();
    m_sendWakeup.Wake();
}

void PacketManager::ClearSendQueue()
{
    std::lock_guard lock(m_sendLock);
    m_sendQueue.clear();
    m_sendDrained.notify_all();
}

void PacketManager::PushReceived(Network::Packet packet)
{
    std::lock_guard lock(m_receiveLock);
    m_receiveQueue.push_back(std::move(packet));
}

std::deque<Network::Packet> PacketManager::TakeSendQueue()
{
    std::lock_guard lock(m_sendLock);
    // The totals change under the same lock as the queue, so no count sees packets vanish in
    // between: 2 in hand and 3 queued make 5 before and after.
    m_packetsInHand += m_sendQueue.size();
    for (const Network::Packet& packet : m_sendQueue)
        m_bytesInHand += packet.length;
    return std::exchange(m_sendQueue, {});
}

void PacketManager::SetPacketsInHand(size_t count, size_t bytes)
{
    std::lock_guard lock(m_sendLock);
    // Replaces the totals instead of adding to them, so the caller passes everything it still
    // holds.
    m_packetsInHand = count;
    m_bytesInHand = bytes;
    if (count == 0)
        m_sendDrained.notify_all();
}
