// Sholl analysis and the numbering of the components.

#include "foundation/swcmanager/skeleton/swcframes.h"
#include "foundation/swcmanager/swcmanager.h"

#include <cmath>
#include <cstdio>
using SWCFrames::PositionOf;

namespace
{
constexpr int k_maxShollSpheres = 125;

/// The number of the shell that a point at this distance lies in.
int ShellOf(float distance, float step)
{
    return int(std::ceil(distance * (1.0f / step)));
}

template <class... Values>
void AppendFormatted(std::string& text, const char* format, Values... values)
{
    char line[512];
    const int length = std::snprintf(line, sizeof(line), format, values...);
    text.append(line, size_t(std::clamp(length, 0, int(sizeof(line)) - 1)));
}
} // namespace

void SWCManager::SetShollRadius(float step)
{
    std::lock_guard lock(m_mutex);
    m_shollRadius = step;
    m_shollSphereCount = 0;
    const glm::vec3 origin = m_skeleton.PositionOf(m_shollOrigin);

    float farthest = 0;
    for (const int64_t member : m_skeleton.GetComponents().Members(m_skeleton.GetComponents().Of(m_shollOrigin)))
        farthest = std::max(farthest, glm::distance(m_skeleton.PositionOf(member), origin));
    const float count = step > 0 ? std::ceil(farthest / step) : 0.0f;
    if (step > 0 && count <= float(k_maxShollSpheres))
        m_shollSphereCount = int(count);
    else
        m_shollRadius = 0;
}

SWCP::Vertex SWCManager::GetShollOrigin()
{
    const SWCP::Vertex* origin = m_skeleton.Find(m_shollOrigin);
    return origin ? *origin : SWCP::Vertex();
}

std::string SWCManager::FormatShollTable(const std::string& units)
{
    const int64_t component = m_skeleton.GetComponents().Of(m_shollOrigin);
    if (component == 0)
        return {};

    const glm::vec3 origin = m_skeleton.PositionOf(m_shollOrigin);
    const float step = m_shollRadius;
    std::map<int, int> crossings;
    int total = 0;
    double length = 0;
    for (const auto& [i, j] : m_skeleton.GetEdgeIndices())
    {
        if (size_t(i) >= m_skeleton.GetGraph().vertices.size() || size_t(j) >= m_skeleton.GetGraph().vertices.size())
            continue;
        const SWCP::Vertex& a = m_skeleton.GetGraph().vertices[size_t(i)];
        const SWCP::Vertex& b = m_skeleton.GetGraph().vertices[size_t(j)];
        if (m_skeleton.GetComponents().Of(b.id) != component)
            continue;
        length += glm::distance(PositionOf(a), PositionOf(b));
        if (m_shollSphereCount == 0 || !(step > 0))
            continue;
        const int shellA = ShellOf(glm::distance(origin, PositionOf(a)), step);
        const int shellB = ShellOf(glm::distance(origin, PositionOf(b)), step);
        for (int k = std::max(1, std::min(shellA, shellB)); k < std::max(shellA, shellB); ++k)
        {
            ++crossings[k];
            ++total;
        }
    }

    std::string text;
    AppendFormatted(text, "# Dendrite Length: %f", length);
    text += units + "\r\n";
    AppendFormatted(text, "# Total Intersections: %d\r\n", total);
    text += "Sphere Number, Radius (" + (units.empty() ? std::string("units") : units) + "), Intersection Count\r\n";
    for (int k = 1; k <= m_shollSphereCount; ++k)
        AppendFormatted(text, "%d, %.2f, %d\r\n", k, double(float(k) * step), crossings[k]);
    return text;
}

std::map<int64_t, int64_t> SWCManager::NumberComponents()
{
    return m_skeleton.NumberComponents();
}
