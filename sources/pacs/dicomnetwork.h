#pragma once

#include <cstdint>
#include <optional>
#include <string>

/// What the query and the retrieve share.
namespace DicomNetwork
{
/// Seconds of silence after which an association or a message is given up.
inline constexpr uint32_t k_timeoutSeconds = 30;

/// A port of the settings as a number, if the whole text is one from 1 to 65535 in decimal digits.
std::optional<uint16_t> ParsePort(const std::string& text);

/// Whether a text is a UID: digits and dots, at most 64 characters.
bool IsValidUid(const std::string& text);

/// This system's own application entity title, from the settings.
std::string GetOwnTitle();
} // namespace DicomNetwork
