#pragma once

#include "foundation/voxels/raster.h"

#include <glm/gtc/packing.hpp>

#include <stdexcept>
#include <type_traits>

/// An IEEE 754 half-precision component. Arithmetic goes through float.
struct Half
{
    uint16_t bits = 0;

    Half() = default;
    /// Rounds to nearest, ties to even.
    explicit Half(float value);
    operator float() const { return glm::unpackHalf1x16(bits); }
};

/// Calls `function.template operator()<T>()` with the C++ type of a component, and returns its result:
///
///     DispatchComponentType(raster.GetComponentType(), [&]<class T>() { Sum(raster.Row<T>(y, z)); });
///
/// Throws std::invalid_argument for an unknown type, which a valid raster never has.
template <class Function>
decltype(auto) DispatchComponentType(ProjectIO::DataType type, Function&& function)
{
    switch (type)
    {
    case ProjectIO::UINT8:
        return function.template operator()<uint8_t>();
    case ProjectIO::UINT16:
        return function.template operator()<uint16_t>();
    case ProjectIO::UINT32:
        return function.template operator()<uint32_t>();
    case ProjectIO::HALF_FLOAT:
        return function.template operator()<Half>();
    case ProjectIO::FLOAT:
        return function.template operator()<float>();
    }
    throw std::invalid_argument("Data type not supported");
}

/// As above with the channel count too, `[&]<class T, int Channels>()`, for loops that should unroll or vectorise.
template <class Function>
decltype(auto) DispatchVoxelType(Raster::DataType type, Function&& function)
{
    ProjectIO::DataType componentType;
    ProjectIO::Channels channels;
    ProjectIO::RasterTypeToDataTypeAndChannel(type, componentType, channels);
    return DispatchComponentType(componentType, [&]<class T>() -> decltype(auto) {
        switch (channels)
        {
        case ProjectIO::SingleChannel:
            return function.template operator()<T, 1>();
        case ProjectIO::TwoChannels:
            return function.template operator()<T, 2>();
        case ProjectIO::ThreeChannels:
            return function.template operator()<T, 3>();
        default:
            return function.template operator()<T, 4>();
        }
    });
}
