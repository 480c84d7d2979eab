#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Edit scripts between byte strings; docs/protocol.md gives their format. Everything here is reentrant.

enum BDeltaResult : int
{
    BDELTA_OK = 0,
    BDELTA_MEMORY = 1,
    BDELTA_CORRUPT = 2,
    BDELTA_MISMATCH = 3 ///< The script reaches past the end of the old string.
};

/// The script that turns `oldBytes` into `newBytes`. It is never more than one byte longer than `newBytes`: strings
/// that differ too widely for a quick search get the literal form. On failure `script` is empty.
BDeltaResult delta_encode(std::span<const uint8_t> oldBytes, std::span<const uint8_t> newBytes,
                          std::vector<uint8_t>& script);

/// Safe for any script. On failure `newBytes` is empty.
BDeltaResult delta_apply(std::span<const uint8_t> oldBytes, std::span<const uint8_t> script,
                         std::vector<uint8_t>& newBytes);
