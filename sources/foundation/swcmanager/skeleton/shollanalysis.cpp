/*
 * Counts how often the edges of one component cross spheres around an origin vertex. SetStep
 * measures the component and fixes the step and number of shells; FormatTable then goes over the
 * edges and writes the counts. The origin has to be set before SetStep, which measures distances
 * from it, and SetStep has to be called again after the origin or the skeleton changes.
 */
#include "foundation/swcmanager/skeleton/shollanalysis.h"

#include "foundation/swcmanager/skeleton/swcframes.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <cmath>
#include <map>

using SWCFrames::PositionOf;

namespace
{
constexpr int k_maxShells = 125;

/// The number of the shell that a point at this distance lies in.
int ShellOf(float distance, float step) { return int(std::ceil(distance * (1.0f / step))); }
} // namespace

void ShollAnalysis::SetStep(float step)
{
    m_step = step;
    m_shellCount = 0;
    const glm::vec3 origin = m_skeleton.PositionOf(m_origin);
    const SWCComponents& components = m_skeleton.GetComponents();

    float farthest = 0;
    for (const int64_t member : components.Members(components.Of(m_origin)))
        farthest = std::max(farthest, glm::distance(m_skeleton.PositionOf(member), origin));
    // A farthest vertex at 45 with step 10 gives ceil(4.5) = 5 shells. The limit is tested on the
    // float, since a tiny step can give a count too large to convert to int.
    const float count = step > 0 ? std::ceil(farthest / step) : 0.0f;
    if (step > 0 && count <= float(k_maxShells))
        m_shellCount = int(count);
    else
        m_step = 0;
}

std::string ShollAnalysis::FormatTable(const std::string& units) const
{
    const SWCComponents& components = m_skeleton.GetComponents();
    const int64_t component = components.Of(m_origin);
    if (component == 0)
        return {};

    const std::vector<SWCP::Vertex>& vertices = m_skeleton.GetGraph().vertices;
    const glm::vec3 origin = m_skeleton.PositionOf(m_origin);
    std::map<int, int> crossings;
    int total = 0;
    double length = 0;
    for (const auto& [i, j] : m_skeleton.GetEdgeIndices())
    {
        if (size_t(i) >= vertices.size() || size_t(j) >= vertices.size())
            continue;
        const SWCP::Vertex& a = vertices[size_t(i)];
        const SWCP::Vertex& b = vertices[size_t(j)];
        // One end is enough to test, as an edge joins vertices of the same component.
        if (components.Of(b.id) != component)
            continue;
        length += glm::distance(PositionOf(a), PositionOf(b));
        // The length is added before this test, so the table reports it even without shells.
        if (m_shellCount == 0 || !(m_step > 0))
            continue;
        const int shellA = ShellOf(glm::distance(origin, PositionOf(a)), m_step);
        const int shellB = ShellOf(glm::distance(origin, PositionOf(b)), m_step);
        // With step 10, ends at distances 5 and 25 lie in shells 1 and 3, so the edge crosses
        // spheres 1 and 2. Starting at 1 leaves out sphere 0, which is the origin itself.
        for (int k = std::max(1, std::min(shellA, shellB)); k < std::max(shellA, shellB); ++k)
        {
            ++crossings[k];
            ++total;
        }
    }

    std::string text = ZR::Format("# Dendrite Length: %f", length) + units + "\r\n";
    text += ZR::Format("# Total Intersections: %d\r\n", total);
    text += "Sphere Number, Radius (" + (units.empty() ? std::string("units") : units) + "), Intersection Count\r\n";
    for (int k = 1; k <= m_shellCount; ++k)
        text += ZR::Format("%d, %.2f, %d\r\n", k, double(float(k) * m_step), crossings[k]);
    return text;
}
