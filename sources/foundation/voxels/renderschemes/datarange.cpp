#include "foundation/voxels/renderschemes/datarange.h"

#include "foundation/voxels/voxeldispatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr size_t k_mostSamples = 1 << 19;

/// A few hot pixels must not darken all the rest.
constexpr double k_peakQuantile = 0.9995;

/// The level of a detector's offset and dark noise, if any quarter of the volume is background.
constexpr double k_backgroundQuantile = 0.25;

/// The share of the range above that level which is given up, since the noise straddles it.
constexpr float k_noiseMargin = 0.04f;

/// With more zeros than this, they are the background themselves and not only the padding of the blocks.
constexpr double k_mostPadding = 0.3;

/// Narrower windows would not survive being stored as logarithms of five decimals.
constexpr float k_narrowestWindow = 1e-5f;

struct Samples
{
    std::vector<float> positive;
    size_t total = 0;

    float Quantile(double share)
    {
        const auto nth = positive.begin() + ptrdiff_t(share * double(positive.size() - 1));
        std::ranges::nth_element(positive, nth);
        return *nth;
    }

    float MeanSquareWithin(float low, float high) const
    {
        double sum = 0;
        for (float value : positive)
            sum += std::pow(std::clamp((value - low) / (high - low), 0.0f, 1.0f), 2);
        return float(sum / double(total));
    }
};

Samples TakeSamples(const Raster& raster, int channel)
{
    const glm::ivec3 size = raster.GetSize();
    const int channels = raster.GetChannelCount();
    const int stride = int(size_t(size.x) * size.y * size.z / k_mostSamples + 1);

    Samples samples;
    DispatchComponentType(raster.GetComponentType(), [&]<class T>() {
        const float scale = std::is_integral_v<T> ? 1 / float(std::numeric_limits<T>::max()) : 1;
        for (int row = 0; row < size.y * size.z; ++row)
        {
            const T* voxels = raster.Row<T>(row % size.y, row / size.y);
            for (int x = row % stride; x < size.x; x += stride, ++samples.total)
            {
                if (const float value = float(voxels[x * channels + channel]) * scale; value > 0)
                    samples.positive.push_back(std::min(value, 1.0f));
            }
        }
    });
    return samples;
}
} // namespace

DataRange EstimateDataRange(const Raster& sample)
{
    DataRange range;
    auto& [low, high, fullness] = range;
    for (int channel = 0; channel < sample.GetChannelCount(); ++channel)
    {
        Samples samples = TakeSamples(sample, channel);
        if (samples.positive.empty())
            continue;
        high[channel] = std::max(samples.Quantile(k_peakQuantile), k_narrowestWindow);

        const bool hasOffset = double(samples.positive.size()) > (1 - k_mostPadding) * double(samples.total);
        const float background = hasOffset ? samples.Quantile(k_backgroundQuantile) : 0;
        if (hasOffset && high[channel] - background > k_narrowestWindow)
            low[channel] = glm::mix(background, high[channel], k_noiseMargin);
        fullness += samples.MeanSquareWithin(low[channel], high[channel]);
    }
    return range;
}
