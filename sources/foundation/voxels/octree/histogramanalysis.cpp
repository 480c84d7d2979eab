/*
 * Picks display values from one channel's histogram. The window search walks in from both ends
 * until the given shares are passed; the threshold search scores each split of the foreground bins
 * into two groups and keeps the best. Both read bin 0 at once, so the histogram must not be empty.
 */
#include "foundation/voxels/octree/histogramanalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double k_epsilon = std::numeric_limits<float>::min();

/// The moments of a range of bins.
struct Group
{
    double weight = 0;
    double sum = 0;
    double sumOfSquares = 0;

    Group(std::span<const double> histogram, size_t first, size_t end)
    {
        for (size_t bin = first; bin < end; ++bin)
        {
            weight += histogram[bin];
            sum += histogram[bin] * double(bin);
            sumOfSquares += histogram[bin] * double(bin * bin);
        }
        // An empty group would otherwise divide by zero and take the logarithm of zero in `Score`.
        weight = std::max(weight, k_epsilon);
    }

    /// The log-likelihood of the group, under a prior so strong that it all but fixes the variance.
    double Score(double bothWeights, double total) const
    {
        constexpr double k_priorVariance = 484;
        // The huge factor makes the prior outweigh the data, so the variance stays close to 484.
        const double priorWeight = (std::numeric_limits<float>::max() + total) * weight / bothWeights;
        const double distortion = sumOfSquares - sum * sum / weight;
        const double variance =
            std::max((priorWeight * k_priorVariance + distortion) / (weight + priorWeight), k_epsilon);
        return std::log(weight) * (2 * weight + k_epsilon + total) -
               (std::log(variance) * weight + distortion / variance);
    }
};
} // namespace

glm::ivec2 FindAutoWindow(std::span<const double> histogram, const glm::vec2& saturated)
{
    const int last = int(histogram.size()) - 1;
    const double foreground = 1 - histogram[0];

    // The first occupied bin from `bin` on at which more than `share` has been passed; `end` if there is none.
    const auto search = [&](int bin, int end, int step, double share) {
        for (double passed = 0; bin != end; bin += step)
        {
            passed += histogram[bin] / foreground;
            if (histogram[bin] > 0 && passed > share)
                break;
        }
        return bin;
    };

    // With shares 0.5, 0.1, 0.3, 0.1 and 0.25 saturated at both ends, bin 1 passes 0.2 of the
    // foreground and bin 2 reaches 0.8, so `first` is 2 and `low` is 1. From the top, bin 3 passes
    // 0.2 and bin 2 ends the search: the window is 1 to 2.
    const int first = search(1, last + 1, 1, saturated.x);
    const int low = first > last ? 0 : first - 1;
    const int high = search(last, low, -1, saturated.y);
    // Meeting `low` means nothing was found above it, so a channel of background alone gets 0 to
    // the last bin.
    return {low, high == low ? last : high};
}

int FindAutoThreshold(std::span<const double> histogram)
{
    if (histogram[0] == 1)
        return 0;
    histogram = histogram.subspan(1);
    const double total = Group(histogram, 0, histogram.size()).weight;

    int best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (size_t split = 1; split < histogram.size(); ++split)
    {
        const Group dark(histogram, 0, split), bright(histogram, split, histogram.size());
        const double both = dark.weight + bright.weight;
        // On a tie the lower split stays.
        if (const double score = dark.Score(both, total) + bright.Score(both, total); score > bestScore)
        {
            best = int(split) - 1;
            bestScore = score;
        }
    }
    return best;
}
