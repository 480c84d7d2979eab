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

/// What the C library's decimal conversion skips before a number.
constexpr std::string_view k_blanks = " \t\n\v\f\r";

/// A part of a dotted text as `str2ip` reads it, as the C library's decimal conversion does: blanks, a sign, the
/// digits, and whatever follows them left unread. Nothing where no digit comes, or where the number lies outside 0 to
/// 255, which keeping its low 8 bits would turn into another host without a word.
std::optional<uint32_t> ReadPart(std::string_view part)
{
    part.remove_prefix(std::min(part.find_first_not_of(k_blanks), part.size()));
    const bool isNegative = part.starts_with('-');
    if (isNegative || part.starts_with('+'))
        part.remove_prefix(1);
    uint32_t value = 0;
    if (std::from_chars(part.data(), part.data() + part.size(), value).ec != std::errc() || value > k_largestOctet ||
        (isNegative && value != 0))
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
    const std::string given = text;
    uint32_t address = 0;
    bool isRefused = false;
    for (int octet = 0; octet < k_octets; ++octet)
    {
        const size_t dot = text.find('.');
        const std::optional<uint32_t> value = ReadPart(std::string_view(text).substr(0, dot));
        isRefused = isRefused || !value;
        address = address << 8 | value.value_or(0);
        if (dot != std::string::npos)
            text.erase(0, dot + 1);
    }
    if (isRefused)
    {
        Print(LogWarning, "Not an IPv4 address: \"%s\"", given.c_str());
        return 0;
    }
    return address;
}

std::string ip2str(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, address >> 16 & 255, address >> 8 & 255,
                  address & 255);
    return text;
}
