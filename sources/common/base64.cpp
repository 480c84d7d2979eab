/*
 * Both directions shift their input through a 32-bit accumulator whose lowest `pending` bits are
 * still to be used; older bits fall off the top.
 */
#include "common/base64.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace
{
constexpr std::string_view k_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string Base64Encode(const void* data, int length)
{
    std::string text;
    uint32_t bits = 0;
    int pending = 0;
    // A negative length counts as 0 and gives an empty text.
    for (const uint8_t byte : std::span(static_cast<const uint8_t*>(data), size_t(std::max(length, 0))))
    {
        bits = bits << 8 | byte;
        for (pending += 8; pending >= 6; pending -= 6)
            text += k_alphabet[bits >> (pending - 6) & 63];
    }
    // The last bits are filled up with zeros: a single byte 0x4D leaves 01, which becomes 010000,
    // or "Q", and the text is "TQ==".
    if (pending > 0)
        text += k_alphabet[bits << (6 - pending) & 63];
    text.resize((text.size() + 3) / 4 * 4, '=');
    return text;
}

std::string Base64Decode(const std::string& text)
{
    std::string bytes;
    uint32_t bits = 0;
    int pending = 0;
    for (const char character : text)
    {
        const size_t value = k_alphabet.find(character);
        if (value == std::string_view::npos)
            break;

        bits = bits << 6 | uint32_t(value);
        pending += 6;
        if (pending >= 8)
        {
            // For "TQ==", 12 bits arrive: the upper 8 give back 0x4D, and the 4 left over are
            // dropped.
            pending -= 8;
            bytes += char(bits >> pending);
        }
    }
    return bytes;
}
