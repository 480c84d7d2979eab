// The operations of Raster that work component by component.

#include "foundation/voxels/raster.h"

#include "foundation/voxels/voxeldispatch.h"
#include "zrframework/zrverify.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace
{
// UINT8 with 3 channels gives RGB8, for instance. The count must be 1 to 4, which callers check or
// take from an existing raster.
Raster::DataType TypeOf(ProjectIO::DataType componentType, int channels)
{
    return ProjectIO::DataTypeAndChannelToRasterType(componentType, static_cast<ProjectIO::Channels>(channels));
}

/// Truncates toward zero and keeps the low bits. What no 64-bit integer can hold, NaN included, gives 0.
template <class T>
T Wrap(float value)
{
    // A comparison with NaN is false, so the bound turns NaN away as well. The detour through a
    // 64-bit integer is needed because converting a float straight to a narrower type that cannot
    // hold it is undefined. For uint8_t, 300.0 becomes 44 and -1.0 becomes 255.
    return std::abs(value) < 0x1p63f ? static_cast<T>(static_cast<int64_t>(value)) : 0;
}

// Between integers only the position of the bits changes: 8-bit 0xAB becomes 16-bit 0xAB00, and
// going back gives 0xAB again. Full scale is therefore not kept on widening, as 255 becomes 65280.
// To and from float the largest integer stands for 1, and the fraction is cut off: 0.5 becomes 127
// in 8 bits.
template <class To, class From>
To Convert(From value)
{
    if constexpr (std::is_same_v<To, From>)
        return value;
    else if constexpr (std::is_same_v<To, float>)
        return static_cast<float>(value) * (1.0f / static_cast<float>(std::numeric_limits<From>::max()));
    else if constexpr (std::is_same_v<From, float>)
        return Wrap<To>(value * std::numeric_limits<To>::max());
    else if constexpr (sizeof(To) > sizeof(From))
        return static_cast<To>(value << 8 * (sizeof(To) - sizeof(From)));
    else
        return static_cast<To>(value >> 8 * (sizeof(From) - sizeof(To)));
}

/// A raster of `map` of each component; `resultType` names what `map` returns.
template <class Map>
Raster MapComponents(const Raster& source, ProjectIO::DataType resultType, Map map)
{
    // Validity is tested first so that an empty raster passes through without an assertion.
    if (!source.Valid() || !QZCHECK(source.GetComponentType() != ProjectIO::HALF_FLOAT, "Data type not supported"))
        return {};

    const glm::ivec3 size = source.GetSize();
    // Counted in components, not bytes, so the loop stops short of the padding at the end of a
    // row.
    const size_t rowLength = static_cast<size_t>(size.x) * source.GetChannelCount();
    Raster result = Raster::ConstructUninitialized(TypeOf(resultType, source.GetChannelCount()), size);
    DispatchComponentType(source.GetComponentType(), [&]<class T>() {
        // This keeps `map` from being instantiated for Half, which has been refused at run time
        // above.
        if constexpr (!std::is_same_v<T, Half>)
            for (int z = 0; z < size.z; ++z)
                for (int y = 0; y < size.y; ++y)
                {
                    const T* in = source.Row<T>(y, z);
                    // The output row is typed by what `map` returns, so `resultType` has to name
                    // that same type or the rows would be written with the wrong width.
                    std::transform(in, in + rowLength, result.Row<decltype(map(T{}))>(y, z), map);
                }
    });
    return result;
}

/// Copies one channel between rasters of the same size and component type.
void CopyChannel(const Raster& source, int sourceChannel, Raster& target, int targetChannel)
{
    const glm::ivec3 size = source.GetSize();
    const ptrdiff_t sourceStride = source.GetChannelCount();
    const ptrdiff_t targetStride = target.GetChannelCount();
    DispatchComponentType(source.GetComponentType(), [&]<class T>() {
        for (int z = 0; z < size.z; ++z)
            for (int y = 0; y < size.y; ++y)
            {
                // Starting at the channel and stepping by the channel count stays on one channel:
                // channel 2 of an RGB row is read at components 2, 5, 8 and so on.
                const T* in = source.Row<T>(y, z) + sourceChannel;
                T* out = target.Row<T>(y, z) + targetChannel;
                for (int x = 0; x < size.x; ++x)
                    out[x * targetStride] = in[x * sourceStride];
            }
    });
}
} // namespace

// Rounds to the nearest half float. 1.0 has exponent 0 and significand 1024, so the bits are (14
// << 10) + 1024 = 0x3C00. Below 2^-14 the exponent stays at -14 and the significand drops under
// 1024, which leaves the exponent field at zero and yields a subnormal: 2^-24 becomes 0x0001.
Half::Half(float value)
{
    constexpr uint16_t k_infinity = 0x7C00;
    constexpr uint16_t k_quietNaN = 0x7E00;
    constexpr int k_mantissaBits = 10;
    constexpr int k_minExponent = -14;
    // Halfway between 65504, the largest finite half, and 65536. Larger magnitudes would overrun
    // the exponent field in the sum below.
    constexpr float k_roundsToInfinity = 65520.0f;

    const float magnitude = std::abs(value);
    if (std::isnan(value))
        bits = k_quietNaN;
    else if (magnitude >= k_roundsToInfinity)
        bits = k_infinity;
    else
    {
        // The significand's leading one, and any carry from rounding, add themselves to the exponent field.
        const int exponent = std::max((std::bit_cast<int32_t>(magnitude) >> 23) - 127, k_minExponent);
        // In the default rounding mode ties go to the even significand. A result of 2048 is a
        // carry, and the addition below turns it into the next exponent with a zero mantissa.
        const long significand = std::lrint(std::ldexp(magnitude, k_mantissaBits - exponent));
        bits = static_cast<uint16_t>(((exponent - k_minExponent) << k_mantissaBits) + significand);
    }
    // The sign bit is tested rather than value < 0, so that negative zero keeps its sign.
    if (std::signbit(value))
        bits |= 0x8000;
}

Raster Raster::Combine(std::span<const Raster> parts)
{
    // This has to precede front(), which is undefined on an empty span.
    if (parts.empty() || !std::ranges::all_of(parts, &Raster::Valid))
        return {};

    const Raster& first = parts.front();
    int channels = 0;
    for (const Raster& part : parts)
    {
        if (!QZCHECK(part.GetComponentType() == first.GetComponentType(), "Different datatypes!") ||
            !QZCHECK(part.GetSize() == first.GetSize(), "Different size!"))
            return {};
        channels += part.GetChannelCount();
    }
    // The limit is on the sum over all parts: RG with RG fits, RG with RGB does not.
    if (!QZCHECK(channels < 5, "Too many channels. 4 is maximum!"))
        return {};

    Raster result = ConstructUninitialized(TypeOf(first.GetComponentType(), channels), first.GetSize());
    // Runs on across the parts: with RG and R, the first fills channels 0 and 1 and the second
    // channel 2.
    int nextChannel = 0;
    for (const Raster& part : parts)
        for (int channel = 0; channel < part.GetChannelCount(); ++channel)
            CopyChannel(part, channel, result, nextChannel++);
    return result;
}

// The array holds copies that share the voxels, and it outlives the call that views it as a span.
Raster Raster::Combine(Raster a, Raster b) { return Combine(std::array{a, b}); }

Raster Raster::Combine(Raster a, Raster b, Raster c) { return Combine(std::array{a, b, c}); }

Raster Raster::Combine(Raster a, Raster b, Raster c, Raster d) { return Combine(std::array{a, b, c, d}); }

Raster Raster::ExtractChannel(int channel) const
{
    if (!Valid() || !QZCHECK(channel >= 0 && channel < GetChannelCount(), "Wrong channel to extract"))
        return {};
    Raster result = ConstructUninitialized(TypeOf(GetComponentType(), 1), m_size);
    CopyChannel(*this, channel, result, 0);
    return result;
}

Raster Raster::ConvertTo8Bit() const
{
    return MapComponents(*this, ProjectIO::UINT8, [](auto value) { return Convert<uint8_t>(value); });
}

Raster Raster::ConvertTo16Bit() const
{
    return MapComponents(*this, ProjectIO::UINT16, [](auto value) { return Convert<uint16_t>(value); });
}

Raster Raster::ConvertToFloat() const
{
    return MapComponents(*this, ProjectIO::FLOAT, [](auto value) { return Convert<float>(value); });
}

Raster Raster::ConvertToR16Bit(int channel) const
{
    // The outcome is ignored, so a redundant conversion is reported but still carried out, except
    // that half floats stop at the next check.
    QZCHECK(m_dataType != R16 && m_dataType != RHF, "This conversion is redundant.");
    if (!QZCHECK(GetComponentType() != ProjectIO::HALF_FLOAT, "Wrong data type for conversion."))
        return {};
    // Extracting first means that only one channel is converted. A wrong channel gives an empty
    // raster, which the conversion hands on.
    return ExtractChannel(channel).ConvertTo16Bit();
}

Raster Raster::Inverse() const
{
    // The complement is taken as an int for the narrow types, and the cast drops the upper bits:
    // 8-bit 200 becomes 55.
    return MapComponents(*this, GetComponentType(), []<class T>(T value) -> T {
        if constexpr (std::is_same_v<T, float>)
            return 1.0f - value;
        else
            return static_cast<T>(~value);
    });
}

Raster Raster::LinearTransform(float scale, float offset) const
{
    // Fractions are cut off, not rounded. With scale 1.5 and offset 0, 8-bit 200 maps to 300 and
    // is clamped to 255; negative results and NaN give 0. 32-bit integers wrap instead, so -1
    // becomes 4294967295, and above 2^24 they lose low bits in the float arithmetic.
    return MapComponents(*this, GetComponentType(), [=]<class T>(T value) -> T {
        const float mapped = static_cast<float>(value) * scale + offset;
        if constexpr (std::is_same_v<T, float>)
            return mapped;
        else if constexpr (std::is_same_v<T, uint32_t>)
            return Wrap<T>(mapped);
        else
            return mapped > 0 ? static_cast<T>(std::min<float>(mapped, std::numeric_limits<T>::max())) : 0;
    });
}
