#pragma once

#include "foundation/voxels/raster.h"

#include <algorithm>

constexpr float k_twelveToSixteenBits = 16.003662f;
constexpr uint32_t k_twelveBits = 12;
constexpr int k_greatestTwelveBit = (1 << k_twelveBits) - 1;

/// That factor without its rounding, which would keep the greatest value one short of 65535.
constexpr uint16_t StretchTwelveBits(int value)
{
    return static_cast<uint16_t>(std::clamp(value, 0, k_greatestTwelveBit) * 65535 / k_greatestTwelveBit);
}

/// The value that StretchTwelveBits stretched to `sample`.
constexpr int UnstretchTwelveBits(int sample) { return (sample * k_greatestTwelveBit + 65535 - 1) / 65535; }

/// A decoded JPEG 2000 image. Each of its samples is (stored value + shift) * scale, truncated; a display window in
/// stored values must be moved in the same way.
struct J2KImage
{
    /// The first four components: 8-bit up to a precision of 8, else 16-bit. The first row is row 0.
    Raster pixels;
    /// What lifts the most negative sample to zero, or more where the caller asked for more.
    int shift = 0;
    /// What stretches 12-bit samples over 16 bits; 1 for other precisions.
    float scale = 1;
};

/// Decodes a bare codestream, which other bytes may follow. With `isSigned`, samples that the stream declares unsigned
/// are taken as two's complement. The shift is at least `leastShift`, so that images that belong together can be lifted
/// alike. Throws std::logic_error if it is damaged, truncated or deeper than 16 bits.
J2KImage DecodeJ2K(const uint8_t* codestream, size_t length, bool isSigned = false, int leastShift = 0);
