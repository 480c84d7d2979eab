/*
 * Turns messages into frames, and a stream of bytes back into messages. `Feed` hands the unread
 * bytes to the step of the current stage, which returns how many it took, until none are left or
 * the stage is `Broken`. The greeting comes once; after it a header leads to a body, to `Skip` for
 * one over the limit, or straight to the next header for an empty one. Unfinished parts wait in
 * `m_pending` between calls, so a frame may be cut anywhere.
 */
#include "ipc/channel/pairprotocol.h"

#include <algorithm>
#include <numeric>

namespace IPC::Pair
{
namespace
{
constexpr char k_messageType = 1;
/// The type and the length.
constexpr size_t k_headerBytes = 9;
constexpr int k_lengthBytes = 8;
} // namespace

std::string Frame(std::string_view message)
{
    // All nine bytes start as the type, and the loop overwrites the last eight from the back. A
    // length of 300 (0x12C) puts 2C in `frame[8]`, 01 in `frame[7]` and zeros in the six before.
    std::string frame(k_headerBytes, k_messageType);
    uint64_t length = message.size();
    for (int i = k_lengthBytes; i > 0; --i, length >>= 8)
        frame[i] = static_cast<char>(length & 0xff);
    return frame.append(message);
}

bool Decoder::Feed(std::span<const uint8_t> bytes)
{
    while (!bytes.empty() && m_stage != Stage::Broken)
    {
        size_t taken = 0;
        switch (m_stage)
        {
        case Stage::Greeting:
            taken = TakeGreeting(bytes);
            break;
        case Stage::Header:
            taken = TakeHeader(bytes);
            break;
        case Stage::Body:
            taken = TakeBody(bytes);
            break;
        case Stage::Skip:
            taken = Skip(bytes);
            break;
        case Stage::Broken:
            break;
        }
        bytes = bytes.subspan(taken);
    }
    return m_stage != Stage::Broken;
}

size_t Decoder::GetHeldBytes() const
{
    return std::accumulate(m_messages.begin(), m_messages.end(), size_t(0),
                           [](size_t sum, const Message& message) { return sum + message.bytes.size(); });
}

bool Decoder::Gather(std::span<const uint8_t> bytes, size_t count, size_t& taken)
{
    // `count` is the size of the whole part, not of what is still to come: with 3 of 9 header
    // bytes held and 10 arriving, 6 are taken. Every part starts with `m_pending` empty, so the
    // difference cannot wrap.
    taken = std::min(count - m_pending.size(), bytes.size());
    m_pending.append(reinterpret_cast<const char*>(bytes.data()), taken);
    return m_pending.size() == count;
}

size_t Decoder::TakeGreeting(std::span<const uint8_t> bytes)
{
    size_t taken = 0;
    if (!Gather(bytes, k_greeting.size(), taken))
        return taken;
    m_stage = m_pending == k_greeting ? Stage::Header : Stage::Broken;
    m_pending.clear();
    return taken;
}

size_t Decoder::TakeHeader(std::span<const uint8_t> bytes)
{
    size_t taken = 0;
    if (!Gather(bytes, k_headerBytes, taken))
        return taken;
    if (m_pending[0] != k_messageType)
    {
        m_stage = Stage::Broken;
        return taken;
    }
    m_remaining = 0;
    // The cast keeps a byte above 7F from being sign-extended over the higher bits.
    for (int i = 1; i <= k_lengthBytes; ++i)
        m_remaining = m_remaining << 8 | static_cast<uint8_t>(m_pending[i]);
    m_pending.clear();

    if (m_remaining > m_maxMessageBytes)
    {
        // Queued as soon as the header is read, before the body has passed, so the caller learns
        // of it early and in its place among the other messages.
        m_messages.push_back({{}, true});
        m_stage = Stage::Skip;
    }
    else if (m_remaining == 0)
        m_messages.emplace_back();
    else
        m_stage = Stage::Body;
    return taken;
}

size_t Decoder::TakeBody(std::span<const uint8_t> bytes)
{
    size_t taken = 0;
    if (!Gather(bytes, m_remaining, taken))
        return taken;
    m_messages.push_back({std::move(m_pending), false});
    m_pending.clear();
    m_stage = Stage::Header;
    return taken;
}

size_t Decoder::Skip(std::span<const uint8_t> bytes)
{
    const size_t taken = static_cast<size_t>(std::min<uint64_t>(m_remaining, bytes.size()));
    m_remaining -= taken;
    if (m_remaining == 0)
        m_stage = Stage::Header;
    return taken;
}
} // namespace IPC::Pair
