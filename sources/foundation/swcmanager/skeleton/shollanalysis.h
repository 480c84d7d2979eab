#pragma once

#include "foundation/swcmanager/skeleton/skeletongraph.h"

#include <cstdint>
#include <string>

/// Sholl analysis of one component of a skeleton: shells of equal step around an origin vertex, and the edges that
/// cross each. Reads the skeleton it was given, which must outlive it.
class ShollAnalysis
{
public:
    explicit ShollAnalysis(const SkeletonGraph& skeleton) : m_skeleton(skeleton) {}

    /// The vertex at the centre; -1 for none.
    void SetOrigin(int64_t id) { m_origin = id; }
    int64_t GetOrigin() const { return m_origin; }
    /// Shells `step` apart out to the origin's farthest vertex of its component. Without a positive step, or with more
    /// than 125 shells, there are none and the step is 0.
    void SetStep(float step);
    float GetStep() const { return m_step; }
    int GetShellCount() const { return m_shellCount; }

    /// The table of crossings with CR LF line ends: the component's dendrite length, the total and a row per shell.
    /// Empty when the origin is in no component.
    std::string FormatTable(const std::string& units) const;

private:
    const SkeletonGraph& m_skeleton;
    int64_t m_origin = -1;
    float m_step = 0;
    int m_shellCount = 0;
};
