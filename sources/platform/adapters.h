#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Platform
{
using HardwareAddress = std::array<uint8_t, 6>;

/// The hardware address of the network interface with the lowest index that is not a loopback and has a six-byte
/// address; nothing if there is none.
std::optional<HardwareAddress> GetFirstAdapterAddress();
} // namespace Platform
