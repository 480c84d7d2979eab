#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

/// The pair protocol over a local stream, as other programs speak it: each side first sends the 8-byte greeting, then
/// every message is the byte 1, a big-endian u64 length and the body. Pure byte work, for any thread.
namespace IPC::Pair
{
/// "\0SP\0", the sender's protocol number as a big-endian u16 (0x10, pair version 0, which is also the only peer that
/// pair takes), and two zero bytes. Both sides send these same bytes; other ones break the protocol.
inline constexpr std::string_view k_greeting{"\0SP\0\0\x10\0\0", 8};

/// The bytes that carry one message.
std::string Frame(std::string_view message);

struct Message
{
    std::string bytes;
    /// Longer than the decoder takes: its bytes are passed over, and `bytes` is empty.
    bool isTooLong = false;
};

/// Splits the bytes that arrive, in whatever pieces, into messages.
class Decoder
{
public:
    explicit Decoder(size_t maxMessageBytes) : m_maxMessageBytes(maxMessageBytes) {}

    /// False once the bytes break the protocol; it then takes nothing more.
    bool Feed(std::span<const uint8_t> bytes);

    bool HasGreeted() const { return m_stage != Stage::Greeting; }
    /// The messages whole so far, oldest first, for the caller to take.
    std::deque<Message>& GetMessages() { return m_messages; }
    const std::deque<Message>& GetMessages() const { return m_messages; }
    /// Held in `GetMessages`.
    size_t GetHeldBytes() const;

private:
    enum class Stage
    {
        Greeting,
        Header,
        Body,
        Skip,
        Broken
    };

    size_t TakeGreeting(std::span<const uint8_t> bytes);
    size_t TakeHeader(std::span<const uint8_t> bytes);
    size_t TakeBody(std::span<const uint8_t> bytes);
    size_t Skip(std::span<const uint8_t> bytes);
    /// Gathers up to `count` bytes into `m_pending`; true once it holds them all.
    bool Gather(std::span<const uint8_t> bytes, size_t count, size_t& taken);

    size_t m_maxMessageBytes;
    Stage m_stage = Stage::Greeting;
    std::string m_pending;
    uint64_t m_remaining = 0;
    std::deque<Message> m_messages;
};
} // namespace IPC::Pair
