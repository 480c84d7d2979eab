/*
 * Converts between hoc text and a skeleton graph, with sections as the common form in between.
 * Reading scans each text line by line into sections that point to their parents, then rebuilds
 * the target graph from them: a chain of edges inside each section and one edge to the end of its
 * parent. Writing goes the other way: the constructor of the export model walks the graph from its
 * leaves and cuts it at forks, ends and changes of type, and the result is then formatted as text.
 * Points keep their ids throughout, which lets callers map vertices to section numbers or to their
 * own numbering.
 */
#include "foundation/swcmanager/hocfiles.h"

#include "foundation/swcmanager/swcframes.h"
#include "foundation/swcmanager/swctypes.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <cstdio>
#include <regex>
#include <unordered_map>

namespace
{
/// A number as hoc writes it, exponent included.
const std::string k_number = R"(([-+]?[0-9.]+(?:[eE][-+]?[0-9]+)?))";
const std::regex k_listPattern(R"(([a-zA-Z]+).append)");
// Only the second section number is captured, since that one is the parent: "connect
// sections[4](0), sections[2](1)" yields 2.
const std::regex k_connectPattern(R"(connect\ssections\[[0-9]+\]\([0-9]+\),\ssections\[([0-9]+)\]\([0-9]+\))");
const std::regex k_sectionNumberPattern(R"(sections\[([0-9]+)\]\s)");
// The four numbers are searched for anywhere in the line, so the call around them and a comment
// after them do not matter. Exactly one space character must follow each comma.
const std::regex k_pointPattern(k_number + R"(,\s)" + k_number + R"(,\s)" + k_number + R"(,\s)" + k_number);
constexpr std::string_view k_sectionStart = "sections[";

std::string_view WithoutLeadingSpace(std::string_view line)
{
    // A blank line gives an empty view, which no prefix test matches.
    const size_t first = line.find_first_not_of(" \t\r\n\v\f");
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    // Text after the last line break is a line of its own, but a final break does not add an empty
    // one: "a\nb" gives two lines and "a\n" gives one. A carriage return stays at the end of its
    // line.
    if (begin < text.size())
        lines.push_back(text.substr(begin));
    return lines;
}

/// As a default-formatted stream writes a double.
std::string Number(double value)
{
    char text[64];
    // Six significant digits are kept, so 12345.678 is written as 12345.7 and 1234567 as
    // 1.23457e+06, an exponent form that k_number can read back.
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}
} // namespace

// Reading

HocReader::HocReader(SWCP::Graph& target) : m_target(target)
{
    for (const auto& [code, name] : SWCTypes::Configured())
        m_codeByName[name] = code;
}

// An unknown name gets the code after the largest one in use and is remembered, so the same name
// means the same type in later files too. With codes 0, 1 and 7 known, a new name becomes 8; with
// none known it becomes 0.
int32_t HocReader::CodeOf(const std::string& name)
{
    const auto found = m_codeByName.find(name);
    if (found != m_codeByName.end())
        return found->second;
    int32_t largest = -1;
    for (const auto& [known, code] : m_codeByName)
        largest = std::max(largest, code);
    return m_codeByName[name] = largest + 1;
}

bool HocReader::Read(const std::vector<boost::filesystem::path>& paths)
{
    // All files are loaded before anything is changed, so one unreadable file leaves the earlier
    // sections and the target graph untouched.
    std::vector<std::string> texts;
    for (const boost::filesystem::path& path : paths)
    {
        std::optional<std::string> text = ZR::ReadWholeFile(path);
        if (!text)
        {
            QZERROR("Cannot read the hoc file %s", path.string().c_str());
            return false;
        }
        texts.push_back(std::move(*text));
    }

    m_sections.clear();
    // The counter is shared by the files, which keeps vertex ids unique across them.
    int64_t nextId = 0;
    for (const std::string& text : texts)
        ReadFile(text, nextId);
    // This changes the order in which vertices and edges are listed, not how they connect, because
    // parents are held by pointer and edges by id.
    std::reverse(m_sections.begin(), m_sections.end());
    BuildGraph();
    return true;
}

void HocReader::ReadFile(const std::string& text, int64_t& nextId)
{
    const std::vector<std::string> lines = Lines(text);
    // The type and the parent are collected from the lines ahead of a section and used up by it.
    int32_t type = 0;
    std::shared_ptr<HocSection> parent;
    // Section numbers are looked up within one file, so files that both start at section 0 do not
    // get mixed.
    std::map<int32_t, std::shared_ptr<HocSection>> byNumber;
    std::smatch match;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (std::regex_search(line, match, k_listPattern))
            type = CodeOf(match[1]);
        if (std::regex_search(line, match, k_connectPattern))
        {
            // A parent is found only if its section was read earlier in this file. Otherwise the
            // connect line has no effect.
            const auto named = byNumber.find(std::stoi(match[1]));
            if (named != byNumber.end())
                parent = named->second;
        }
        // The line must begin with the section itself, so "access sections[3]" and connect lines
        // do not open a block.
        if (!WithoutLeadingSpace(line).starts_with(k_sectionStart))
            continue;

        auto section = std::make_shared<HocSection>();
        section->type = type;
        section->parent = parent;
        // A section whose number cannot be read keeps its points, but later connect lines cannot
        // find it.
        if (std::regex_search(line, match, k_sectionNumberPattern))
        {
            section->number = std::stoi(match[1]);
            byNumber[section->number] = section;
        }
        // The inner loop moves the outer index along. It stops on the closing brace, which the
        // outer loop then steps over, or at the end of an unclosed text.
        for (++i; i < lines.size() && !WithoutLeadingSpace(lines[i]).starts_with("}"); ++i)
        {
            if (!std::regex_search(lines[i], match, k_pointPattern))
                continue;
            // The fourth number is a diameter and is halved into a radius, so 3 becomes 1.5.
            // Format doubles it again.
            SWCP::Vertex point(nextId++, type, std::stof(match[1]), std::stof(match[2]), std::stof(match[3]),
                               std::stof(match[4]) * 0.5f);
            section->points.push_back(point);
        }
        m_sections.push_back(section);
        // Without this reset, a following section with no list or connect line of its own would
        // inherit the type and parent of this one.
        type = 0;
        parent.reset();
    }
}

void HocReader::BuildGraph()
{
    m_target.vertices.clear();
    m_target.edges.clear();
    for (const auto& section : m_sections)
    {
        for (size_t i = 0; i < section->points.size(); ++i)
        {
            const SWCP::Vertex& point = section->points[i];
            m_target.vertices.push_back(point);
            // Inside a section each point hangs on the one before it, and the first hangs on the
            // last point of the parent. A parent with points 0, 1, 2 and a child with 3, 4 give
            // the edges 0-1, 1-2, 2-3 and 3-4. A first point without such a parent becomes a root.
            if (i > 0)
                m_target.edges.emplace_back(section->points[i - 1].id, point.id);
            else if (section->parent && !section->parent->points.empty())
                m_target.edges.emplace_back(section->parent->points.back().id, point.id);
        }
    }
}

std::map<int64_t, int32_t> HocReader::GetSectionMapping() const
{
    std::map<int64_t, int32_t> mapping;
    for (const auto& section : m_sections)
        for (const SWCP::Vertex& point : section->points)
            mapping[point.id] = section->number;
    return mapping;
}

// Writing

HocExportModel::HocExportModel(SWCP::Graph skeleton) : m_skeleton(std::move(skeleton))
{
    for (const auto& [code, name] : SWCTypes::Configured())
        m_typeNames[code] = name;
    for (const SWCP::Vertex& vertex : m_skeleton.vertices)
        m_vertexById[vertex.id] = vertex;
    for (const SWCP::Edge& edge : m_skeleton.edges)
    {
        // An edge to a vertex that is not there has nothing to visit.
        if (!m_vertexById.contains(edge.idParent) || !m_vertexById.contains(edge.idChild))
            continue;
        // Neighbours are recorded both ways, so the direction of the edges is dropped and a walk
        // can begin at any leaf.
        m_neighbours[edge.idParent].insert(edge.idChild);
        m_neighbours[edge.idChild].insert(edge.idParent);
    }
    for (const auto& [id, neighbours] : m_neighbours)
        if (neighbours.size() == 1)
            m_leaves.insert(id);
    CutIntoSections();
}

std::string HocExportModel::GetTypeName(int32_t type) const
{
    const auto found = m_typeNames.find(type);
    return found == m_typeNames.end() ? "Unknown" : found->second;
}

// Walks the graph depth first. If vertex 2 joins leaves 1, 3 and 4, the walk starts at 4 and
// closes the section [4, 2] at the fork, then makes [3] and [1], both with [4, 2] as parent.
void HocExportModel::CutIntoSections()
{
    struct Entry
    {
        int64_t id;
        std::shared_ptr<HocSection> section;
    };
    std::unordered_map<int64_t, bool> visited;
    const auto startSection = [&](const std::vector<Entry>& stack) {
        auto next = std::make_shared<HocSection>();
        // The top of the stack is the vertex visited next, so the new section takes its type, and
        // its parent is the section that was current when the vertex was pushed.
        next->type = m_vertexById[stack.back().id].type;
        next->parent = stack.back().section;
        return next;
    };

    while (!m_leaves.empty())
    {
        // The walk starts at the leaf with the highest id. It is erased first, or the end test
        // below would close the section on its very first point.
        const int64_t leaf = *m_leaves.rbegin();
        m_leaves.erase(leaf);
        auto current = std::make_shared<HocSection>();
        current->type = m_vertexById[leaf].type;
        std::vector<Entry> stack{{leaf, nullptr}};
        while (!stack.empty())
        {
            const int64_t id = stack.back().id;
            stack.pop_back();
            // Only a cycle reaches a vertex twice; its second arrival adds nothing.
            if (visited[id])
                continue;
            visited[id] = true;
            const SWCP::Vertex& vertex = m_vertexById[id];
            const std::set<int64_t>& neighbours = m_neighbours[id];
            for (const int64_t neighbour : neighbours)
                if (!visited[neighbour])
                    stack.push_back({neighbour, current});

            current->points.push_back(vertex);
            // The vertex that ends a section still belongs to it, so a fork is the last point of
            // its section and its branches connect to that end. The erase runs only when the first
            // two tests fail; a leaf left in the set by them starts a later walk that stops at
            // once, as it is already visited.
            const bool endsSection = vertex.type != current->type || neighbours.size() > 2 || m_leaves.erase(id) > 0;
            if (!endsSection)
                continue;
            m_sections.push_back(current);
            if (!stack.empty())
                current = startSection(stack);
        }
    }
}

std::string HocExportModel::Format(const std::string& projectName, const std::map<int64_t, int64_t>& numbers) const
{
    std::string text = "//  \r\n//  Exported from Tevoran:\r\n//  \r\n//    Project = " + projectName +
                       "\r\n//    Export Timestamp = " + SWCFrames::UtcTimestamp() + "\r\n//  \r\n\r\n";
    std::set<int32_t> types;
    // Sections are named by their place in the list, so every place is recorded before the connect
    // lines need to look up a parent.
    std::unordered_map<const HocSection*, size_t> positions;
    for (size_t i = 0; i < m_sections.size(); ++i)
    {
        types.insert(m_sections[i]->type);
        positions[m_sections[i].get()] = i;
    }
    for (const int32_t type : types)
        text += "objref " + GetTypeName(type) + "\r\n" + GetTypeName(type) + " = new SectionList()\r\n";
    text += "create sections[" + std::to_string(m_sections.size()) + "]\r\n\r\n";

    for (size_t i = 0; i < m_sections.size(); ++i)
    {
        const HocSection& section = *m_sections[i];
        const std::string index = std::to_string(i);
        const std::string name = "sections[" + index + "]";
        text += "access sections[" + index + "]\r\n" + GetTypeName(section.type) + ".append()\r\n";
        // The start of a section, 0, is joined to the far end of its parent, 1, matching how
        // BuildGraph links the first point to the parent's last.
        if (section.parent)
            text += "connect sections[" + index + "](0), sections[" +
                    std::to_string(positions.at(section.parent.get())) + "](1)\r\n";
        text += name + " {\r\n";
        for (const SWCP::Vertex& point : section.points)
        {
            // A point that is missing from the given numbering is written with SWC ID 0.
            const auto number = numbers.find(point.id);
            text += "\tpt3dadd(" + Number(point.x) + ", " + Number(point.y) + ", " + Number(point.z) + ", " +
                    Number(2.0 * double(point.radius)) +
                    ") // SWC ID = " + std::to_string(number == numbers.end() ? 0 : number->second) + "\r\n";
        }
        text += "}\r\n\r\n";
    }
    return text;
}

bool HocExportModel::Write(const boost::filesystem::path& path, const std::string& projectName,
                           const std::map<int64_t, int64_t>& numbers) const
{
    return ZR::ReplaceFile(path, Format(projectName, numbers));
}
