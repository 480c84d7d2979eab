/*
 * Finds the centre and radius of the bright structure in a patch, then converts both from pixels
 * to spatial units. Analyse takes the centre first, because Bin sorts pixels into rings around it
 * and RingMedian reads what Bin stored. The ring, median and histogram buffers are overwritten by
 * each analysis. ProposedPoint and ProposedRadius are static and use only their arguments.
 */
#include "toolchain/tools/swc/rules/assistedpatch.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int k_size = AssistedPatch::k_size;
constexpr int k_rings = AssistedPatch::k_size;
/// A patch without any light shows the patch's centre as a structure of this radius.
constexpr float k_darkRadius = 5;
constexpr int k_levels = 256;
/// The brightest level counts for no median, so that a saturated patch tells nothing.
constexpr int k_highestMedian = 254;

double FourthPower(double value)
{
    const double square = value * value;
    return square * square;
}
} // namespace

AssistedPatch::AssistedPatch() : m_rings(size_t(k_rings) * k_ringCapacity), m_medians(k_rings), m_histogram(k_levels) {}

AssistedPatch::Result AssistedPatch::Analyse(std::span<const uint8_t> pixels)
{
    // Cleared before the early return, so a dark patch does not leave the previous medians
    // readable.
    std::ranges::fill(m_medians, 0);
    double sum = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < k_size; ++y)
        for (int x = 0; x < k_size; ++x)
        {
            // 255 to the fourth power is 4,228,250,625, which still fits 32 unsigned bits; a wider
            // pixel type would overflow here.
            const uint32_t v = pixels[size_t(y) * k_size + size_t(x)];
            const double weight = double(v * v * v * v);
            sum += weight;
            sumX += weight * x;
            sumY += weight * y;
        }
    if (sum == 0)
        return {k_size / 2, k_size / 2, k_darkRadius};

    Result result{int(sumX / sum), int(sumY / sum), 0};
    Bin(pixels, result.centreX, result.centreY);
    std::vector<double> weights(k_rings, 0.0);
    double total = 0;
    for (int ring = 1; ring < k_rings; ++ring)
    {
        // Ring 0 is left out, as the division below would fail on it. A full ring holds roughly
        // six pixels per unit of radius, so asking for two skips rings that lie mostly outside the
        // patch: ring 100 needs 200 pixels.
        const int count = m_rings[size_t(ring) * k_ringCapacity];
        if (count / ring < 2)
            continue;
        m_medians[size_t(ring)] = RingMedian(ring);
        weights[size_t(ring)] = FourthPower(m_medians[size_t(ring)]);
        total += ring * weights[size_t(ring)];
    }
    // For a uniform disc the mean of the squared radius is half the disc's own, hence the
    // doubling. Equal medians on rings 1 and 2 alone give (1 + 8) / 3 = 3 and a radius of √6. If
    // no ring has weight, 0 / 0 makes the radius not a number.
    float meanSquare = 0;
    for (int ring = 1; ring < k_rings; ++ring)
        meanSquare += float(ring) * float(ring) * float(ring) * float(weights[size_t(ring)] / total);
    result.radius = std::sqrt(2 * meanSquare);
    return result;
}

void AssistedPatch::Bin(std::span<const uint8_t> pixels, int centreX, int centreY)
{
    // Resetting the counts is enough, since RingMedian reads no further than the count.
    for (int ring = 0; ring < k_rings; ++ring)
        m_rings[size_t(ring) * k_ringCapacity] = 0;
    for (int y = 0; y < k_size; ++y)
        for (int x = 0; x < k_size; ++x)
        {
            const int dx = x - centreX, dy = y - centreY;
            // Truncation puts distances from 5 up to just under 6 in ring 5.
            const int ring = int(std::sqrt(float(dx * dx + dy * dy)));
            if (ring >= k_rings)
                continue;
            uint16_t* bucket = &m_rings[size_t(ring) * k_ringCapacity];
            // A ring of the patch holds at most 1,624 pixels.
            bucket[++bucket[0]] = pixels[size_t(y) * k_size + size_t(x)];
        }
}

/// The first level from 2 up to which more than half the ring's pixels reach, counting from level 1; 0 if none.
int AssistedPatch::RingMedian(int ring)
{
    const uint16_t* bucket = &m_rings[size_t(ring) * k_ringCapacity];
    const int count = bucket[0];
    std::ranges::fill(m_histogram, 0);
    for (int i = 1; i <= count; ++i)
        ++m_histogram[bucket[i]];
    // Black pixels are in the count but not in this sum, so a ring at least half black yields 0.
    // Values 0, 0, 40, 40, 40 yield 40, where the sum 3 first exceeds 5 / 2 = 2.
    int below = m_histogram[1];
    for (int level = 2; level <= k_highestMedian; ++level)
    {
        below += m_histogram[size_t(level)];
        if (below > count / 2)
            return level;
    }
    return 0;
}

glm::vec3 AssistedPatch::ProposedPoint(const glm::vec3& tip, float side, const glm::mat4& controller,
                                       const Result& result)
{
    const float across = float(double(result.centreX) * (1.0 / k_size) - 0.5);
    const float along = -float(result.centreY) / float(k_size);
    // The zero w drops the controller's translation, as the tip already supplies the position.
    // Column 256, row 256 lands half a side straight ahead.
    return tip + side * glm::vec3(controller * glm::vec4(across, 0, along, 0));
}

float AssistedPatch::ProposedRadius(float side, const glm::mat4& model, const glm::mat4& controller, float radius)
{
    const float pixels = radius / float(k_size);
    const glm::vec3 u = side * glm::vec3(model * controller * glm::vec4(pixels, pixels, pixels, 0));
    // The three equal components make the vector √3 too long, which the third undoes. Radius 64,
    // side 0.5 and a uniform scale of 2 give 0.125.
    return std::sqrt(glm::dot(u, u) * 0.33333334f);
}
