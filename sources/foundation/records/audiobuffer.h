#pragma once

#include "foundation/records/fwd.h"

#include <cstddef>
#include <cstdint>

namespace Records
{
/// About 0.113 s of one voice: mono at 12,000 Hz. Stored in 2,716 bytes.
struct AudioBuffer
{
    static constexpr size_t k_sampleCount = 1354;

    int16_t buffer[k_sampleCount] = {};
    double timestamp = 0; ///< The audio scene's clock at capture.

    void Serialise(ZRSerialisation::Serialiser& s);
};
} // namespace Records
