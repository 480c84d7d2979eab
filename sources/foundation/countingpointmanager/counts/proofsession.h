#pragma once

#include "foundation/records/fwd.h"

#include <glm/vec3.hpp>

#include <map>
#include <optional>
#include <vector>

namespace Counts
{
/// A check of a count by sampling: the volume's regions, what was found in those visited, and the extrapolation.
struct ProofSession
{
    /// The entry of the experiment that holds the last finished session.
    static constexpr const char* k_name = "proofSession";

    int regionsProofed = 0;
    int regionCount = 0;
    int falseNegatives = 0; ///< Additions.
    int falsePositives = 0; ///< Deletions.
    int currentRegion = 0;
    int stride = 0;
    int originalCount = 0;
    int finalCount = 0;
    float predictedTotal = 0;
    float totalTime = 0; ///< In seconds.
    float percentProofed = 0;
    float regionMean = 0;
    float regionStdDev = 0;
    float samplingError = 0; ///< Of the mean.
    glm::vec3 regionSize{0};
    glm::vec3 boundsMin{0};
    glm::vec3 boundsMax{0};
    std::vector<int> visitedRegions;
    std::vector<glm::vec3> regionOrigins;
    std::map<int, float> regionTimes;
    std::map<int, int> regionCounts;

    /// Works out `finalCount`, `totalTime` and the statistics. The sample is the regions in which time was spent, and
    /// the current one.
    void Summarise();

    bool operator==(const ProofSession&) const = default;
    void Serialise(ZRSerialisation::Serialiser& s);
};

/// Equal regions that tile a box, x running fastest. A point on a face counts in every region that shares it.
struct RegionGrid
{
    static constexpr int k_maxPointsPerRegion = 100;

    /// The coarsest grid that keeps every region within the limit. An axis much shorter than both others stays whole.
    /// Nothing if the points crowd too closely for any grid of a million regions.
    static std::optional<RegionGrid> Divide(const glm::vec3& min, const glm::vec3& max,
                                            const std::vector<glm::vec3>& points);

    glm::vec3 regionSize{0};
    std::vector<glm::vec3> origins;
    std::vector<int> counts;
};
} // namespace Counts
