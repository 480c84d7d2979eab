/*
 * Reads SWC text into a graph and writes graphs back as text. The stream and file readers load
 * everything into memory and pass it to the ReadSWC for zero-terminated text, which takes one
 * blank line, comment or record at a time while m_position moves forward. Writing first settles on
 * one parent for each vertex, as a line has room for one, then prints the vertices in graph order.
 * Messages gather in m_errors, which each read or write clears first.
 */
#include "foundation/swcmanager/swcp/swcparser.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

namespace SWCP
{
namespace
{
constexpr size_t k_blockSize = 4096;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* position)
{
    while (IsBlank(*position))
        ++position;
    return position;
}

/// Past the line end at `position`, if there is one.
const char* SkipLineEnd(const char* position)
{
    if (*position == '\r')
        ++position;
    if (*position == '\n')
        ++position;
    return position;
}

// Sizes the reservations in ReadSWC. A CR LF pair counts once, at its LF, and the added one stands
// for a last line without an end: "a\r\nb" gives 2.
size_t CountLines(const char* text)
{
    size_t lines = 0;
    for (const char* c = text; *c; ++c)
        if (*c == '\n' || (*c == '\r' && c[1] != '\n'))
            ++lines;
    return lines + 1;
}

// On failure the position stays at the bad field, which ReportAt relies on; on success it moves
// past the blanks that follow. Base 0 also accepts prefixed forms, so "0x10" is 16.
bool ReadInteger(const char*& position, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(position, &end, 0);
    if (end == position)
        return false;
    position = SkipBlanks(end);
    return true;
}

bool ReadReal(const char*& position, double& value)
{
    char* end = nullptr;
    value = std::strtod(position, &end);
    if (end == position)
        return false;
    position = SkipBlanks(end);
    return true;
}

/// The parent of each vertex, with the second edge into a vertex turned round and the chain above it re-hung.
std::map<int64_t, int64_t> ParentsOf(const Graph& graph, std::stringstream& errors)
{
    // The first edge into a vertex gives its parent. For the edges 1-3, 4-2 and 2-3, written
    // parent first, the last finds 3 taken and is turned, so 2 must hang below 3. The climb then
    // sets the parent of 2 to 3 and, since 4 was above 2, the parent of 4 to 2.
    std::map<int64_t, int64_t> parents;
    std::map<int64_t, int64_t> turned;
    for (const Edge& edge : graph.edges)
    {
        if (!parents.contains(edge.idChild))
            parents[edge.idChild] = edge.idParent;
        else
            turned[edge.idParent] = edge.idChild;
    }
    for (const auto& [start, target] : turned)
    {
        int64_t at = start;
        int64_t below = target;
        // A chain longer than the table holds can only be going round a cycle.
        for (size_t steps = 0;; ++steps)
        {
            const auto parent = parents.find(at);
            if (parent == parents.end())
            {
                parents[at] = below;
                break;
            }
            if (at == target || steps > parents.size())
            {
                errors << "Loop detected!\n";
                break;
            }
            // Saved before the link is overwritten, or the rest of the chain above could not be
            // reached.
            const int64_t above = parent->second;
            parent->second = below;
            below = at;
            at = above;
        }
    }
    return parents;
}
} // namespace

// Counts from the start of the text on each call, which is affordable because it is only needed
// for messages and once at the end of a read.
int Parser::LineAt(const char* position) const
{
    int line = 1;
    for (const char* c = m_text; c < position; ++c)
        if (*c == '\n' || (*c == '\r' && c[1] != '\n'))
            ++line;
    return line;
}

void Parser::ReportAt(const char* text) { m_errors << "Error at line: " << LineAt(m_position) << text << "\n"; }

bool Parser::ReadSWC(const char* text, Graph& graph)
{
    m_errors.clear();
    graph = Graph();
    const size_t lines = CountLines(text);
    graph.vertices.reserve(lines + 1);
    graph.edges.reserve(lines + 1);

    m_text = text;
    m_position = text;
    m_line = 1;
    Item item;
    while ((item = ReadItem(graph)) == Item::Read)
    {
    }
    m_line = LineAt(m_position);

    // A record cut short at the very end leaves no symbol to complain about below, so a field
    // error has to fail the read by itself.
    bool isRead = item != Item::FieldError;
    // ReadItem stops both at the end of the text and at anything that is not a number; only the
    // terminating zero means that all was read.
    if (*m_position != '\0')
    {
        m_errors << "Error at line: " << m_line << ", unexpected symbol:" << *m_position << "\n";
        isRead = false;
    }
    return isRead;
}

Parser::Item Parser::ReadItem(Graph& graph)
{
    m_position = SkipBlanks(m_position);
    if (*m_position == '\n' || *m_position == '\r')
    {
        m_position = SkipLineEnd(m_position);
        return Item::Read;
    }
    if (*m_position == '#')
    {
        const char* end = m_position + 1;
        while (*end && *end != '\n' && *end != '\r')
            ++end;
        // Kept without the "#", which Generator::Write puts back, so comments survive a round
        // trip.
        graph.meta.emplace_back(m_position + 1, end);
        m_position = SkipLineEnd(end);
        return Item::Read;
    }
    long long probe;
    // The probe moves a copy, so a symbol that starts no number is still at m_position for the
    // message, and ReadRecord can read the id again.
    const char* start = m_position;
    if (*m_position == '\0' || !ReadInteger(start, probe))
        return Item::Stopped;
    return ReadRecord(graph);
}

Parser::Item Parser::ReadRecord(Graph& graph)
{
    long long id;
    long long type;
    double x;
    double y;
    double z;
    double radius;
    long long parent;
    // Needs no check, as ReadItem has just read the same number.
    ReadInteger(m_position, id);
    if (!ReadInteger(m_position, type))
    {
        ReportAt(", wrong coordinates. You need to specify type as an integer value.");
        return Item::FieldError;
    }
    if (!ReadReal(m_position, x) || !ReadReal(m_position, y) || !ReadReal(m_position, z))
    {
        ReportAt(", wrong coordinates. You need to specify coordinates as three double values.");
        return Item::FieldError;
    }
    if (!ReadReal(m_position, radius))
    {
        ReportAt(", wrong radius. You need to specify a radius as a float value.");
        return Item::FieldError;
    }
    if (!ReadInteger(m_position, parent))
    {
        ReportAt(", wrong parent. You need to specify an id of a perent, or -1 if there is no parent.");
        return Item::FieldError;
    }

    // Keeps the low 32 bits of the type: 4294967297 becomes 1.
    graph.vertices.emplace_back(id, int(int32_t(uint32_t(uint64_t(type)))), x, y, z, float(radius));
    if (parent == -1)
        graph.rootIDs.push_back(id);
    else
        graph.edges.emplace_back(parent, id);
    // The line end, or a comment after the parent, is left for the next ReadItem.
    return Item::Read;
}

bool Parser::ReadSWC(std::istream& stream, Graph& graph)
{
    std::string text;
    char block[k_blockSize];
    while (stream.read(block, sizeof(block)))
        text.append(block, sizeof(block));
    // The last, short block makes read fail, yet its bytes are in the buffer: 5000 bytes arrive as
    // 4096 in the loop and 904 here.
    text.append(block, size_t(stream.gcount()));
    return ReadSWC(text.c_str(), graph);
}

bool Parser::ReadSWCFromFile(const char* path, Graph& graph)
{
    // Opened at its end so that tellg gives the size; binary mode keeps that equal to the bytes
    // read.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
    {
        m_errors.clear();
        m_errors << "Error: Can not open file: " << path << "\n";
        return false;
    }
    const auto size = size_t(file.tellg());
    file.seekg(0);
    // The extra zero ends the text for the parser; an empty file thus reads as an empty graph.
    std::vector<char> buffer(size + 1, '\0');
    file.read(buffer.data(), std::streamsize(size));
    return ReadSWC(buffer.data(), graph);
}

bool Generator::Write(std::ostream& stream, const Graph& graph)
{
    m_errors.clear();
    for (const std::string& line : graph.meta)
        stream << "#" << line << "\n";

    const std::map<int64_t, int64_t> parents = ParentsOf(graph, m_errors);
    char line[k_blockSize];
    for (const Vertex& vertex : graph.vertices)
    {
        const auto parent = parents.find(vertex.id);
        // Fifteen digits suit a double and seven a float: a radius of 0.1f prints as 0.1, not
        // 0.100000001490116.
        const int length = std::snprintf(
            line, sizeof(line), " %lld %d %.15g %.15g %.15g %.7g %lld\n", (long long)vertex.id, vertex.type, vertex.x,
            vertex.y, vertex.z, double(vertex.radius), (long long)(parent == parents.end() ? -1 : parent->second));
        // snprintf returns the length it wanted, or a negative number on failure, so the count is
        // held between 0 and the 4095 characters the buffer can hold.
        stream.write(line, std::streamsize(std::min<size_t>(size_t(std::max(length, 0)), sizeof(line) - 1)));
    }
    return true;
}

bool Generator::Write(std::string& text, const Graph& graph)
{
    std::ostringstream stream;
    const bool isWritten = Write(stream, graph);
    text = stream.str();
    return isWritten;
}

bool Generator::WriteToFile(const char* path, const Graph& graph)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
    {
        m_errors.clear();
        m_errors << "Error: Can not open file: " << path << "\n";
        return false;
    }
    std::ostringstream stream;
    const bool isWritten = Write(stream, graph);
    file << stream.str();
    // The stream's state also tells of a failed insertion, such as on a full disk, as far as it
    // has shown by now.
    return isWritten && bool(file);
}
} // namespace SWCP
