#pragma once

#include <cstdint>
#include <string>

namespace Multiplayer
{
constexpr uint16_t k_defaultServerPort = 80;
constexpr uint16_t k_firstSlotPort = 27028; ///< The server's TCP port for slot 0; the other slots follow.
constexpr uint16_t k_firstClientPort = 27017;
constexpr uint16_t k_lastClientPort = 27027;

inline constexpr char k_defaultAudioKey[] = "TevoranSharedVoiceScrambleKey001";

/// The UDP port on which a server listens and at which a client looks for one: the setting "serverUDP".
uint16_t GetServerPort();

/// A client's own UDP port, or 0 for any: the setting "localUDP".
uint16_t GetClientPort();

/// The key for `ZR::Scramble` that all users of a session must share: the setting "audioKey".
std::string GetAudioKey();

/// Whole seconds on a clock that setting the date does not move.
int64_t GetSessionSeconds();
} // namespace Multiplayer
