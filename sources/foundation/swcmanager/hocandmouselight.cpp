// MouseLight reconstructions, which replace the skeleton in memory, and simulated voltages.

#include "foundation/swcmanager/swcmanager.h"
#include "online/http/urlresponse.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <json/json.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <limits>
#include <set>

namespace
{
/// MouseLight coordinates are shifted by this onto the volume.
const glm::vec3 k_mouseLightShift(-5900.0f, -4000.0f, -6800.0f);
// No radius is read from the document, so each kind of node gets a fixed one, the soma's being the
// largest.
constexpr float k_axonRadius = 10;
constexpr float k_dendriteRadius = 14;
constexpr float k_somaRadius = 22;
constexpr int k_somaType = 1;

glm::vec3 MouseLightPosition(const Json::Value& node)
{
    // A node at (6000, 4100, 7000) lands at (100, 100, 200).
    return glm::vec3(node["x"].asFloat(), node["y"].asFloat(), node["z"].asFloat()) + k_mouseLightShift;
}

/// The neurons of a MouseLight document as one graph. Node numbers restart in each array, so each array is moved
/// past the nodes before it.
SWCP::Graph ParseMouseLight(const Json::Value& root)
{
    SWCP::Graph graph;
    std::set<int64_t> used;
    // The count runs on over all arrays and is added to the offset after each one, so numbers may
    // have gaps but do not run into each other. Arrays of 5 and then 3 nodes leave the offset at 5
    // and then at 13.
    int32_t count = 0;
    int32_t offset = 0;
    for (const Json::Value& neuron : root["neurons"])
    {
        if (!neuron.isObject())
            continue;
        for (const std::string& member : neuron.getMemberNames())
        {
            const Json::Value& value = neuron[member];
            if (member == "axon" || member == "dendrite")
            {
                const float radius = member == "axon" ? k_axonRadius : k_dendriteRadius;
                for (const Json::Value& node : value)
                {
                    // Node and parent are moved by the same offset, which keeps the links within
                    // an array intact. With an offset of 5, sample 3 with parent 2 becomes node 8
                    // with parent 7.
                    const int64_t id = node["sampleNumber"].asInt() + offset;
                    const int parent = node["parentNumber"].asInt();
                    // A parent of -1 marks a root and has to be tested before the offset is added,
                    // since afterwards it would look like an ordinary number.
                    if (parent != -1)
                        graph.edges.emplace_back(parent + offset, id);
                    const glm::vec3 p = MouseLightPosition(node);
                    graph.vertices.emplace_back(id, node["structureIdentifier"].asInt(), p.x, p.y, p.z, radius);
                    used.insert(id);
                    ++count;
                }
                offset += count;
            }
            else if (member == "soma")
            {
                // The soma's place after one array can be that array's last node.
                int64_t id = offset;
                // After a first array numbered 1 to 5 the offset is 5, which is taken, so the soma
                // becomes 6. The offset then moves to 6 and the next array starts at 7.
                while (used.contains(id))
                    ++id;
                const glm::vec3 p = MouseLightPosition(value);
                graph.vertices.emplace_back(id, k_somaType, p.x, p.y, p.z, k_somaRadius);
                used.insert(id);
                ++count;
                ++offset;
            }
        }
    }
    return graph;
}
} // namespace

bool SWCManager::ImportDragAndDroppedMouseLightJSON(std::string path)
{
    const std::optional<std::string> text = ZR::ReadWholeFile(path);
    if (!text)
    {
        QZERROR("Cannot read the MouseLight file %s", path.c_str());
        return false;
    }
    Json::Value root;
    std::string errors;
    if (!WebUtils::ParseJson(*text, root, &errors) || !root.isObject())
    {
        QZERROR("The MouseLight file %s is not valid: %s", path.c_str(), errors.c_str());
        return false;
    }

    // The graph is built aside and handed over only when complete. The Json conversions throw on a
    // value of the wrong type, and the skeleton in memory then stays as it was.
    SWCP::Graph graph;
    try
    {
        graph = ParseMouseLight(root);
    }
    catch (const Json::Exception& error)
    {
        QZERROR("The MouseLight file %s is not valid: %s", path.c_str(), error.what());
        return false;
    }
    ReplaceGraph(std::move(graph));
    return true;
}

void SWCManager::ImportVoltageData()
{
    ImportVoltageData(ZR::FileSystem::GetLocationPath(ZR::Location::Documents) / "voltages");
}

// Each file holds one voltage per line, the line number being the time step, and its name without
// extension is the integer key. Values are stored by step first and key second, so one step gives
// the voltages of all keys at that moment.
void SWCManager::ImportVoltageData(const boost::filesystem::path& folder)
{
    // The limits start inverted so that the first voltage read replaces both.
    m_minVoltage = std::numeric_limits<float>::max();
    m_maxVoltage = std::numeric_limits<float>::lowest();
    for (const boost::filesystem::directory_entry& entry : boost::filesystem::directory_iterator(folder))
    {
        const int key = std::stoi(entry.path().stem().string());
        std::ifstream file(entry.path().string(), std::ios::binary);
        std::string line;
        for (size_t step = 0; std::getline(file, line); ++step)
        {
            const float voltage = std::stof(line);
            m_maxVoltage = std::max(m_maxVoltage, voltage);
            if (!(m_minVoltage <= voltage))
                m_minVoltage = voltage;
            // One new entry is enough, because the step climbs by one per line and the lines
            // before it have already filled the list up to here.
            if (step >= m_voltages.size())
                m_voltages.emplace_back();
            m_voltages[step][key] = voltage;
        }
    }
    // The flag is set after the last file, so an exception from a number that cannot be parsed
    // leaves it as it was.
    m_hasVoltageData = true;
}
