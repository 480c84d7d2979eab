#pragma once

#include <glm/glm.hpp>

#include <optional>
#include <span>
#include <vector>

/// A point on the object that is to move, and the matching point on the one that stays.
struct TransformationPointPair
{
    glm::vec3 first{0};
    glm::vec3 second{0};
};

/// The pairs placed by hand, one point per placement: first, second, first … It always ends with the open entry that
/// takes the next point, all zero until its first point is placed. Not thread-safe.
class PointPairList
{
public:
    /// 99 complete pairs and the open entry.
    static constexpr size_t k_maxEntries = 100;
    /// The fewest complete pairs that a fit takes.
    static constexpr size_t k_minPairs = 4;

    PointPairList() { Clear(); }

    void Clear();
    bool HasEnoughPairs() const { return m_entries.size() > k_minPairs; }
    bool IsAwaitingSecondPoint() const { return m_isAwaitingSecond; }
    bool IsFull() const { return m_entries.size() >= k_maxEntries; }

    /// Fills the open entry's first point, or its second and opens the next. False, placing nothing, when full.
    bool Place(const glm::vec3& point);
    /// Every entry, the open one last. A placed point may be moved in place.
    std::span<TransformationPointPair> GetEntries() { return m_entries; }
    std::span<const TransformationPointPair> GetEntries() const { return m_entries; }

    /// Drops the open entry, half placed or not, and returns the complete pairs; the list keeps them, without an open
    /// entry, until it is cleared.
    std::vector<TransformationPointPair> TakeCompletePairs();

private:
    std::vector<TransformationPointPair> m_entries;
    bool m_isAwaitingSecond = false;
};

/// The similarity, a uniform scale then a rotation and a shift, that maps each pair's first point onto its second in
/// the least-squares sense. The scale is the ratio of the two sets' spreads about their centroids, and sets that are
/// mirror images give a reflection. A set whose points are all in one plane, which leaves the mirror image a fit as
/// good, gives the rotation. None if either set's points coincide or the result is not finite.
std::optional<glm::mat4> FitPointPairs(std::span<const TransformationPointPair> pairs);
