// Halving a Raster, the step from which a project's pyramid is built.
//
// A source that is to be left out is replaced by its neighbour on that axis. That doubles the weight of every
// remaining source alike, so neither the mean nor the majority changes and one eight-voxel kernel serves everywhere.

#include "foundation/voxels/raster.h"

#include "foundation/voxels/voxeldispatch.h"
#include "zrframework/zrverify.h"

#include <glm/common.hpp>

#include <algorithm>
#include <array>

namespace
{
struct Mean
{
    template <class T, class... Rest>
    T operator()(T first, Rest... rest) const
    {
        if constexpr (std::is_integral_v<T>)
        {
            using Wide = std::conditional_t<sizeof(T) < sizeof(uint32_t), uint32_t, uint64_t>;
            return static_cast<T>(((Wide{first} + ... + rest) + 4) / 8);
        }
        else
            return T(static_cast<float>((static_cast<double>(first) + ... + static_cast<double>(rest)) / 8));
    }
};

struct Majority
{
    template <class T, class... Rest>
    T operator()(T first, Rest... rest) const
    {
        if (((first == rest) && ...))
            return first;

        const std::array values{first, rest...};
        T best = first;
        ptrdiff_t bestCount = 0;
        for (T value : values)
        {
            const ptrdiff_t count = std::count(values.begin(), values.end(), value);
            if (count > bestCount || (count == bestCount && value > best))
            {
                best = value;
                bestCount = count;
            }
        }
        return best;
    }
};

/// Reduces four source rows to the voxels [begin, end) of one. `Second` is the distance, in components, from the
/// first source on the x axis to the second.
template <int Channels, int Second, class T, class Reduce>
void ReduceRows(const T* a, const T* b, const T* c, const T* d, T* __restrict out, ptrdiff_t begin, ptrdiff_t end,
                Reduce reduce)
{
    for (ptrdiff_t x = begin; x < end; ++x)
        for (int channel = 0; channel < Channels; ++channel)
        {
            const ptrdiff_t i = 2 * x * Channels + channel;
            const ptrdiff_t j = i + Second;
            out[x * Channels + channel] = reduce(a[i], a[j], b[i], b[j], c[i], c[j], d[i], d[j]);
        }
}

template <class T, int Channels, class Reduce>
void Halve(const Raster& source, Raster& target, glm::ivec3 position, glm::ivec3 edge, Reduce reduce)
{
    const glm::ivec3 size = source.GetSize() / 2;
    const glm::ivec3 paired = size - glm::clamp(edge, glm::ivec3(0), size);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
        {
            const int secondY = 2 * y + (y < paired.y);
            const int secondZ = 2 * z + (z < paired.z);
            const T* a = source.Row<T>(2 * y, 2 * z);
            const T* b = source.Row<T>(secondY, 2 * z);
            const T* c = source.Row<T>(2 * y, secondZ);
            const T* d = source.Row<T>(secondY, secondZ);
            T* out = target.Row<T>(position.y + y, position.z + z) + ptrdiff_t{position.x} * Channels;
            ReduceRows<Channels, Channels>(a, b, c, d, out, 0, paired.x, reduce);
            ReduceRows<Channels, 0>(a, b, c, d, out, paired.x, size.x, reduce);
        }
}
} // namespace

void Raster::DownSample2XInto(Raster& target, glm::ivec3 position, glm::ivec3 edge, bool majority) const
{
    if (!Valid() || !QZCHECK(target.m_dataType == m_dataType, "Different datatypes!") ||
        !QZCHECK(target.Valid() && target.Contains(position, m_size / 2), "Can not place, out of bounds!"))
        return;

    DispatchVoxelType(m_dataType, [&]<class T, int Channels>() {
        if (majority)
            Halve<T, Channels>(*this, target, position, edge, Majority{});
        else
            Halve<T, Channels>(*this, target, position, edge, Mean{});
    });
}

Raster Raster::DownSample2X(const glm::ivec3& edge, bool majority) const
{
    if (!Valid())
        return {};
    Raster result = ConstructUninitialized(m_dataType, m_size / 2);
    if (result.Valid())
        DownSample2XInto(result, glm::ivec3(0), edge, majority);
    return result;
}
