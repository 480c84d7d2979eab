// Sholl analysis and the CSV tables of the skeleton.

#include "foundation/swcmanager/skeleton/swcframes.h"
#include "foundation/swcmanager/swcmanager.h"

#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

using ProjectIO::CoordinateFrame;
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

bool WriteTable(const boost::filesystem::path& path, const std::string& text)
{
    if (ZR::ReplaceFile(path, text))
        return true;
    QZERROR("Error cannot open file: %s", path.string().c_str());
    return false;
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

bool SWCManager::DumpCSV(const boost::filesystem::path& path, const CoordinateFrame& frame)
{
    const std::string name = path.string();
    const std::vector<SkeletonGraph::NumberedComponent> components = m_skeleton.NumberedComponents();
    for (size_t i = 0; i < components.size(); ++i)
    {
        const std::string file = i == 0 ? name
                                        : name.substr(0, name.size() < 4 ? name.size() : name.size() - 4) + " (" +
                                              std::to_string(i) + ").csv";
        std::string text = "id,type,x,y,z,radius,parent_id\n";
        const SkeletonGraph::NumberedComponent& component = components[i];
        for (size_t n = 0; n < component.vertices.size(); ++n)
        {
            const SWCP::Vertex vertex = SWCFrames::MemoryToFile(component.vertices[n], frame);
            AppendFormatted(text, "%d,%d,%.15g,%.15g,%.15g,%.7g,%lld\n", int(n + 1), vertex.type, vertex.x, vertex.y,
                            vertex.z, double(vertex.radius), (long long)component.parents[n]);
        }
        if (!WriteTable(file, text))
            return false;
    }
    return true;
}

bool SWCManager::DumpPositionsCSV(const boost::filesystem::path& path, const CoordinateFrame& frame)
{
    std::string text = "ID, X, Y, Z, Radius, Type\n";
    for (const SWCP::Vertex& stored : m_skeleton.GetGraph().vertices)
    {
        const SWCP::Vertex vertex = SWCFrames::MemoryToFile(stored, frame);
        AppendFormatted(text, "%lld, %.4f, %.4f, %.4f, %.4f, %d\n", (long long)(vertex.id + 1), vertex.x, vertex.y,
                        vertex.z, double(vertex.radius), vertex.type);
    }
    return WriteTable(path, text);
}

bool SWCManager::DumpAdjListCSV(const boost::filesystem::path& path)
{
    std::string text = "Node ID, Adjacent Node IDs\n";
    for (const auto& [id, neighbours] : m_skeleton.GetAdjacency())
    {
        text += std::to_string(id + 1);
        for (const int64_t neighbour : neighbours)
            text += ", " + std::to_string(neighbour + 1);
        text += '\n';
    }
    return WriteTable(path, text);
}
