#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <vector>

/// The analysis behind assisted tracing: in a square patch of the volume sampled in front of the controller, the bright
/// structure's centre and width. The centre is the patch's centre of brightness, weighted by the fourth power of each
/// pixel; each ring of radius j around it weighs j times its median brightness to the fourth power, and the width N is
/// the square root of twice the weighted mean of j squared. Keeps its buffers from one patch to the next, so that an
/// analysis allocates nothing. Not thread-safe.
class AssistedPatch
{
public:
    /// The side of the patch in pixels.
    static constexpr int k_size = 512;

    struct Result
    {
        int centreX = k_size / 2; ///< Column, from the patch's left edge.
        int centreY = k_size / 2; ///< Row, from its near edge.
        /// The structure's radius in pixels; not a number when no ring is bright enough to tell.
        float radius = 0;
    };

    AssistedPatch();

    /// One channel of a `k_size` x `k_size` patch, row 0 first.
    Result Analyse(std::span<const uint8_t> pixels);
    /// The median of each ring of the last analysis, by radius; 0 for a ring with too few pixels to count.
    std::span<const int> GetRingMedians() const { return m_medians; }

    /// Where the structure's centre lies, in project coordinates: `tip` is the patch's near edge, `controller` the
    /// controller's matrix in project coordinates, whose -z the patch reaches along, and `side` the patch's side.
    static glm::vec3 ProposedPoint(const glm::vec3& tip, float side, const glm::mat4& controller, const Result& result);
    /// The room length of the structure's radius, through the project's model matrix.
    static float ProposedRadius(float side, const glm::mat4& model, const glm::mat4& controller, float radius);

private:
    static constexpr int k_ringCapacity = 2048;

    void Bin(std::span<const uint8_t> pixels, int centreX, int centreY);
    int RingMedian(int ring);

    std::vector<uint16_t> m_rings; ///< Per ring its count, then its pixel values.
    std::vector<int> m_medians;
    std::vector<uint16_t> m_histogram;
};
