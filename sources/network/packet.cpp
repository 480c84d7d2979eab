#include "network/packet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

Network::Packet::Packet(const void* bytes, uint16_t byteCount)
    : data(std::make_shared_for_overwrite<uint8_t[]>(byteCount)), length(byteCount)
{
    std::copy_n(static_cast<const uint8_t*>(bytes), byteCount, data.get());
}

uint32_t str2ip(std::string& text)
{
    uint32_t address = 0;
    for (int octet = 0; octet < 4; ++octet)
    {
        address = address << 8 | static_cast<uint8_t>(std::strtol(text.c_str(), nullptr, 10));
        if (const size_t dot = text.find('.'); dot != std::string::npos)
            text.erase(0, dot + 1);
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
