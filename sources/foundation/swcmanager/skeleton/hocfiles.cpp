/*
 * Reads hoc files into a skeleton graph and writes a skeleton out as hoc sections. Reading goes
 * line by line: ReadFile gathers sections with their points and parents, and BuildGraph turns them
 * into vertices and edges once all files are through. Numbered sections take the list and connect
 * statements that precede them, while the connections of named ones wait for the end of their
 * file. For writing, the constructor indexes the skeleton and cuts it into sections, and Format
 * only puts these into text, in an order that ReadFile can follow.
 */
#include "foundation/swcmanager/skeleton/hocfiles.h"

#include "foundation/swcmanager/skeleton/swcframes.h"
#include "foundation/swcmanager/skeleton/swctypes.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <set>
#include <unordered_map>

namespace
{
/// A number as hoc writes it, exponent included.
const std::string k_number = R"(([-+]?[0-9.]+(?:[eE][-+]?[0-9]+)?))";
const std::regex k_listPattern(R"(([a-zA-Z]+).append)");
// Captures the parent's number alone, as the child is taken to be the section opened next. In
// "connect sections[3](0), sections[1](1)" that is 1.
const std::regex k_connectPattern(R"(connect\ssections\[[0-9]+\]\([0-9]+\),\ssections\[([0-9]+)\]\([0-9]+\))");
const std::regex k_sectionNumberPattern(R"(sections\[([0-9]+)\]\s)");
// Four numbers, each parted from the next by a comma and exactly one whitespace character.
const std::regex k_pointPattern(k_number + R"(,\s)" + k_number + R"(,\s)" + k_number + R"(,\s)" + k_number);
constexpr std::string_view k_sectionStart = "sections[";

std::string_view WithoutLeadingSpace(std::string_view line)
{
    const size_t first = line.find_first_not_of(" \t\r\n\v\f");
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    // A last line without a newline is kept, and a text that ends in one gives no empty line after
    // it. Carriage returns stay in the lines.
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    if (begin < text.size())
        lines.push_back(text.substr(begin));
    return lines;
}

/// A section that names itself, as in "soma {" or "dend[4] {pt3dclear()".
const std::regex k_namedSectionPattern(R"(^([A-Za-z_]\w*)(?:\[([0-9]+)\])?\s*\{)");
/// Words of hoc that open a block the way a named section does.
const std::set<std::string, std::less<>> k_blockKeywords{"else",  "for",    "forall",   "forsec", "func", "if",
                                                         "ifsec", "obfunc", "iterator", "proc",   "while"};
/// "connect child[index](end), parent[index](end)", the indices optional.
const std::string k_sectionReference = R"(([A-Za-z_]\w*)(?:\[([^\]]*)\])?\(\s*([0-9.]+)\s*\))";
// Each reference holds three groups: 1 to 3 are the child's name, index and end, 4 to 6 the
// parent's. ReadConnections relies on these numbers.
const std::regex k_namedConnectPattern("connect\\s+" + k_sectionReference + R"(\s*,\s*)" + k_sectionReference);
/// "for i = 1, 7 connect ...": a loop over a range, both ends included.
const std::regex k_loopPattern(R"(^\s*for\s+([A-Za-z_]\w*)\s*=\s*(-?[0-9]+)\s*,\s*(-?[0-9]+)\s)");
constexpr float k_middleOfSection = 0.5f;
/// Far more sections than any neuron has; a longer loop is taken for a damaged file.
constexpr int64_t k_maxLoopPasses = int64_t(1) << 20;
constexpr std::string_view k_clearPoints = "pt3dclear(";

// The key of a named section. A missing index counts as 0, so "soma" and "soma[0]" are the same
// section.
struct SectionName
{
    std::string name;
    int64_t index = 0;
    auto operator<=>(const SectionName&) const = default;
};

struct Connection
{
    SectionName child;
    SectionName parent;
    bool atParentStart = false;
};

/// A section index as connect statements write it: empty (the first section of the name), a number, or the loop
/// variable with a number added or taken away. Nothing for any other expression.
std::optional<int64_t> EvaluateIndex(std::string_view text, const std::string& variable, int64_t value)
{
    std::string compact;
    // Whitespace goes first, so "i + 1" reads like "i+1".
    std::ranges::copy_if(text, std::back_inserter(compact), [](char c) { return !std::isspace((unsigned char)c); });
    if (compact.empty())
        return 0;
    const auto isNumber = [](std::string_view digits) {
        return !digits.empty() && std::ranges::all_of(digits, [](char c) { return std::isdigit((unsigned char)c); });
    };
    if (isNumber(compact))
        return std::stoi(compact);
    if (variable.empty() || !compact.starts_with(variable))
        return std::nullopt;
    const std::string_view rest = std::string_view(compact).substr(variable.size());
    if (rest.empty())
        return value;
    if ((rest[0] != '+' && rest[0] != '-') || !isNumber(rest.substr(1)))
        return std::nullopt;
    const int64_t offset = std::stoi(std::string(rest.substr(1)));
    // With the variable i at 3, "i" gives 3 and "i-1" gives 2, while "2*i" has already been turned
    // down because it does not begin with the variable.
    return rest[0] == '+' ? value + offset : value - offset;
}

/// The connections of one connect statement: one, or one for each pass of the loop it stands in.
std::vector<Connection> ReadConnections(const std::string& line)
{
    std::smatch match;
    if (!std::regex_search(line, match, k_namedConnectPattern))
        return {};
    const std::string childName = match[1], childIndex = match[2], parentName = match[4], parentIndex = match[5];
    // A connection can only go to one end of the parent here, so the place along it is rounded:
    // 0.3 means the start, 0.5 and above the end.
    const bool atParentStart = std::stof(match[6]) < k_middleOfSection;

    std::string variable;
    // Without a loop both bounds stay 0 and the variable empty, which gives a single pass that
    // accepts plain indices only.
    int64_t first = 0, last = 0;
    if (std::smatch loop; std::regex_search(line, loop, k_loopPattern))
    {
        variable = loop[1];
        first = std::stoi(loop[2]);
        last = std::stoi(loop[3]);
    }
    if (last - first >= k_maxLoopPasses)
    {
        QZWARNING("A hoc loop over %lld sections is not followed.", (long long)(last - first + 1));
        return {};
    }
    std::vector<Connection> connections;
    // "for i = 1, 3 connect dend[i](0), dend[i-1](1)" gives three connections: 1 to 0, 2 to 1 and
    // 3 to 2. A range that runs backwards gives none, and a pass with an index that cannot be
    // evaluated is skipped.
    for (int64_t value = first; value <= last; ++value)
    {
        const std::optional<int64_t> child = EvaluateIndex(childIndex, variable, value);
        const std::optional<int64_t> parent = EvaluateIndex(parentIndex, variable, value);
        if (child && parent)
            connections.push_back({{childName, *child}, {parentName, *parent}, atParentStart});
    }
    return connections;
}

std::string Lowercase(std::string text)
{
    std::ranges::transform(text, text.begin(), [](char c) { return char(std::tolower((unsigned char)c)); });
    return text;
}

/// As a default-formatted stream writes a double.
std::string Number(double value)
{
    char text[64];
    // Six significant digits: 1234.5678 becomes 1234.57.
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

int32_t HocReader::CodeOf(const std::string& name)
{
    const auto found = m_codeByName.find(name);
    if (found != m_codeByName.end())
        return found->second;
    // An unknown name gets the code after the largest one, or 0 in an empty table. It is stored,
    // so the name keeps that code in the files that follow.
    int32_t largest = -1;
    for (const auto& [known, code] : m_codeByName)
        largest = std::max(largest, code);
    return m_codeByName[name] = largest + 1;
}

int32_t HocReader::CodeWithin(const std::string& sectionName) const
{
    const std::string lowered = Lowercase(sectionName);
    // The longest fitting type name wins, as the more specific one. Without a match the code stays
    // 0.
    size_t longest = 0;
    int32_t code = 0;
    for (const auto& [name, known] : m_codeByName)
    {
        // "primarydendrite" holds "Dendrite"; "apic" begins "Apical".
        const std::string typeName = Lowercase(name);
        const bool fits = lowered.find(typeName) != std::string::npos || typeName.starts_with(lowered);
        if (fits && name.size() > longest)
        {
            longest = name.size();
            code = known;
        }
    }
    return code;
}

bool HocReader::Read(const std::vector<boost::filesystem::path>& paths)
{
    // All files are read before anything is changed, so a failure leaves the earlier sections and
    // the target graph untouched.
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
    // Runs on through all files, which keeps the point ids unique across them. Section numbers and
    // names, in contrast, are looked up within one file.
    int64_t nextId = 0;
    for (const std::string& text : texts)
        ReadFile(text, nextId);
    // From here on the section read last comes first, and BuildGraph adds the vertices in that
    // order; their ids still follow the reading order.
    std::reverse(m_sections.begin(), m_sections.end());
    BuildGraph();
    return true;
}

void HocReader::ReadFile(const std::string& text, int64_t& nextId)
{
    const std::vector<std::string> lines = Lines(text);
    // The type and the parent are pending values: statements before a section set them, the next
    // section opened takes them, and both are reset after its body.
    int32_t type = 0;
    std::shared_ptr<HocSection> parent;
    std::map<int32_t, std::shared_ptr<HocSection>> byNumber;
    std::map<SectionName, std::shared_ptr<HocSection>> byName;
    std::vector<Connection> connections;
    std::smatch match;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (std::regex_search(line, match, k_listPattern))
            type = CodeOf(match[1]);
        if (std::regex_search(line, match, k_connectPattern))
        {
            // Looked up at once, so a numbered parent has to be opened before the statement that
            // connects to it.
            const auto named = byNumber.find(std::stoi(match[1]));
            if (named != byNumber.end())
                parent = named->second;
        }
        else
            std::ranges::move(ReadConnections(line), std::back_inserter(connections));

        const std::string stripped(WithoutLeadingSpace(line));
        std::shared_ptr<HocSection> section;
        bool isNew = true;
        if (stripped.starts_with(k_sectionStart))
        {
            section = std::make_shared<HocSection>();
            section->type = type;
            section->parent = parent;
            if (std::regex_search(line, match, k_sectionNumberPattern))
            {
                section->number = std::stoi(match[1]);
                byNumber[section->number] = section;
            }
        }
        else if (std::regex_search(stripped, match, k_namedSectionPattern) && !k_blockKeywords.contains(match[1].str()))
        {
            // Opening a named section again adds to its points; its connections are read at the end of the file.
            const SectionName name{match[1], match[2].matched ? std::stoi(match[2]) : 0};
            // A reference into the map, so the section made below is stored under its name at the
            // same time.
            std::shared_ptr<HocSection>& named = byName[name];
            isNew = !named;
            if (isNew)
            {
                named = std::make_shared<HocSection>();
                // A list statement before the section decides the type; only without one is it
                // derived from the section's name.
                named->type = type != 0 ? type : CodeWithin(name.name);
                // The lookup above has already added the entry, so the first named section gets 0,
                // the second 1.
                named->number = int32_t(byName.size() - 1);
            }
            section = named;
        }
        else
            continue;

        // The body is the lines up to one that begins with "}", or the rest of the opening line if it closes there.
        const size_t opened = line.find('{');
        const bool closesAtOnce = opened != std::string::npos && line.find('}', opened) != std::string::npos;
        const auto readBodyLine = [&](const std::string& body) {
            // Drops the points gathered so far, which lets a reopened section be redefined. Their
            // ids are not given out again.
            if (body.find(k_clearPoints) != std::string::npos)
                section->points.clear();
            // One point is taken from a line. The fourth number is a diameter and is halved: "0,
            // 0, 5, 3" is a point at z = 5 with the radius 1.5.
            if (std::regex_search(body, match, k_pointPattern))
                section->points.emplace_back(nextId++, section->type, std::stof(match[1]), std::stof(match[2]),
                                             std::stof(match[3]), std::stof(match[4]) * 0.5f);
        };
        // The opening line may hold a point or a clear statement itself.
        readBodyLine(line);
        // Moves the outer loop's index along and leaves it on the closing line, so the body is not
        // read again as statements.
        if (!closesAtOnce)
            for (++i; i < lines.size() && !WithoutLeadingSpace(lines[i]).starts_with("}"); ++i)
                readBodyLine(lines[i]);
        // A reopened section is in the list already and keeps the place of its first opening.
        if (isNew)
            m_sections.push_back(section);
        type = 0;
        parent.reset();
    }

    for (const Connection& connection : connections)
    {
        const auto child = byName.find(connection.child);
        const auto parentSection = byName.find(connection.parent);
        // A connection is dropped if it names a section that the file does not open or joins one
        // to itself. If several name the same child, the last one holds.
        if (child == byName.end() || parentSection == byName.end() || child->second == parentSection->second)
            continue;
        child->second->parent = parentSection->second;
        child->second->atParentStart = connection.atParentStart;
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
            if (i > 0)
                m_target.edges.emplace_back(section->points[i - 1].id, point.id);
            else if (section->parent && !section->parent->points.empty())
            {
                // The child's first point stays a vertex of its own, tied to the parent by an
                // extra edge. A parent with points 0, 1, 2 and a child with 3, 4 give the edge
                // 2-3, or 0-3 when joined at the start. With an empty parent or none, the first
                // point gets no edge to a parent.
                const auto& joint =
                    section->atParentStart ? section->parent->points.front() : section->parent->points.back();
                m_target.edges.emplace_back(joint.id, point.id);
            }
        }
    }
}

std::map<int64_t, int32_t> HocReader::GetSectionMapping() const
{
    std::map<int64_t, int32_t> mapping;
    // Uses the sections of the last Read. Numbers are given within a file, so points of different
    // files may share one.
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
    // The steps build on each other: the edges are checked against this index, the leaves come
    // from the neighbours, and the cutting needs all three.
    for (const SWCP::Vertex& vertex : m_skeleton.vertices)
        m_vertexById[vertex.id] = vertex;
    for (const SWCP::Edge& edge : m_skeleton.edges)
    {
        // An edge to a vertex that is not there has nothing to visit.
        if (!m_vertexById.contains(edge.idParent) || !m_vertexById.contains(edge.idChild))
            continue;
        // Stored both ways, because the cutting walks from a leaf and not along the direction of
        // the edges. Sets make a repeated edge count once.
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

// Walks depth-first and closes a section at a branching point, at a leaf or where the type
// changes. For the edges 1-2, 2-3, 3-4 and 3-5, all of one type, it starts at leaf 5 and cuts {5,
// 3}, then {4} and {2, 1}, both with the first as parent.
void HocExportModel::CutIntoSections()
{
    struct Entry
    {
        int64_t id;
        std::shared_ptr<HocSection> section;
    };
    std::unordered_map<int64_t, bool> visited;
    // The next section takes its type from the vertex on top of the stack and its parent from the
    // section that pushed it, which after a dead end is an earlier one. The stack must not be
    // empty.
    const auto startSection = [&](const std::vector<Entry>& stack) {
        auto next = std::make_shared<HocSection>();
        next->type = m_vertexById[stack.back().id].type;
        next->parent = stack.back().section;
        return next;
    };

    while (!m_leaves.empty())
    {
        // The walk removes the leaves it ends at, so another one is found here mostly when a
        // separate piece is left. The largest id goes first, which makes the cutting repeatable.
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
            // The vertex is already added, so one of another type closes the old section as its
            // last point. Such a leaf stays in the set; the outer loop finds it visited later and
            // adds no section for it.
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
    // Sections know their parent by pointer, but hoc names it by index, so this maps one to the
    // other.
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
        // The list and connect lines must precede the opening line, since ReadFile hands them to
        // the section opened next. A parent was closed before its children began, so it has the
        // lower index and is known to the reader by then.
        text += "access sections[" + index + "]\r\n" + GetTypeName(section.type) + ".append()\r\n";
        // Joins the child's start to the parent's end, which is the point where the walk branched
        // off.
        if (section.parent)
            text += "connect sections[" + index + "](0), sections[" +
                    std::to_string(positions.at(section.parent.get())) + "](1)\r\n";
        text += name + " {\r\n";
        for (const SWCP::Vertex& point : section.points)
        {
            const auto number = numbers.find(point.id);
            // Hoc takes diameters, so a radius of 1.5 is written as 3, and ReadFile halves it
            // again. A point without an entry in the numbers is marked with 0.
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
