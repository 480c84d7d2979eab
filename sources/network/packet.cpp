#include "network/packet.h"

#include "zrframework/zrlog.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

Network::Packet::Packet(const void* bytes, uint16_t byteCount)
    : data(std::make_shared_for_overwrite<uint8_t[]>(byteCount)), length(byteCount)
{
    std::copy_n(static_cast<const uint8_t*>(bytes), byteCount, data.get());
}

namespace
{
constexpr int k_octets = 4;
constexpr uint32_t k_largestOctet = 255;
constexpr size_t k_longestOctet = 3;

/// One decimal number from 0 to 255 at the start of `text`, which it then drops. A leading zero would read as octal
/// elsewhere, so only 0 itself may begin with one.
std::optional<uint32_t> TakeOctet(std::string_view& text)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const size_t digits = end - text.data();
    if (error != std::errc() || digits > k_longestOctet || value > k_largestOctet || (digits > 1 && text[0] == '0'))
        return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

/// A part of a dotted text as `str2ip` reads it: decimal digits alone, at most 255. The C library's conversion would
/// make anything else another number without a word.
std::optional<uint32_t> ReadPart(std::string_view part)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size() || value > k_largestOctet)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<uint32_t> ParseIPv4(std::string_view text)
{
    uint32_t address = 0;
    for (int octet = 0; octet < k_octets; ++octet)
    {
        if (octet > 0 && !text.starts_with('.'))
            return std::nullopt;
        if (octet > 0)
            text.remove_prefix(1);
        const std::optional<uint32_t> value = TakeOctet(text);
        if (!value)
            return std::nullopt;
        address = address << 8 | *value;
    }
    if (!text.empty())
        return std::nullopt;
    return address;
}

uint32_t str2ip(std::string& text)
{
    std::string_view rest = text;
    uint32_t address = 0;
    for (int octet = 0; octet < k_octets; ++octet)
    {
        const size_t dot = rest.find('.');
        const std::optional<uint32_t> value = ReadPart(rest.substr(0, dot));
        if (!value)
        {
            Print(LogWarning, "Not an IPv4 address: \"%s\"", text.c_str());
            return 0;
        }
        address = address << 8 | *value;
        if (dot != rest.npos)
            rest.remove_prefix(dot + 1);
    }
    text.erase(0, text.size() - rest.size());
    return address;
}

std::string ip2str(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, address >> 16 & 255, address >> 8 & 255,
                  address & 255);
    return text;
}
