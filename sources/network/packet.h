#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Network
{
constexpr uint32_t k_broadcastAddress = 0xFFFFFFFF;

/// One datagram, or one chunk of a stream, with its peer. Copies share the bytes.
class Packet
{
public:
    Packet() = default;
    /// Copies the bytes.
    Packet(const void* bytes, uint16_t byteCount);

    void SetAddress(uint16_t peerPort, uint32_t peerAddress)
    {
        port = peerPort;
        address = peerAddress;
    }
    void SetBroadcast() { broadcast = true; }

    uint16_t GetLength() const { return length; }
    uint16_t GetPort() const { return port; }
    std::span<const uint8_t> GetBytes() const { return {data.get(), length}; }

    std::shared_ptr<uint8_t[]> data;
    uint32_t address = 0; ///< Host order: the first octet is the most significant byte.
    uint16_t length = 0;
    uint16_t port = 0;
    bool broadcast = false;
    bool startsStream = false;  ///< The first chunk received on a connection.
    uint32_t latestMessage = 0; ///< Of a chunk sent with `PacketManager::SendLatest`: its message's number, from 1.
};
} // namespace Network

#ifndef SWIG
/// Dotted text to an address, if it is four decimal numbers from 0 to 255 and nothing else.
std::optional<uint32_t> ParseIPv4(std::string_view text);
#endif
/// Dotted text to an address, the first part in the most significant byte. Four parts are read, each up to the next
/// dot, and taken from `text` with that dot; where the dots run out, the last part is read again, so that 10.0.1 gives
/// 10.0.1.1 and `text` keeps the last part. A part is read as the C library's decimal conversion reads it, so blanks
/// and a sign before the digits, and whatever follows them, are passed over: "10.0.0.1\n" is 10.0.0.1. A part that
/// holds no number, or one outside 0 to 255, is refused: that is logged and the result is 0, which is never an address
/// to connect to; `text` is taken off all the same.
uint32_t str2ip(std::string& text);
std::string ip2str(uint32_t address);
