#pragma once

#include "foundation/swcmanager/swcp/swcgraph.h"

#include <iosfwd>
#include <sstream>
#include <string>

namespace SWCP
{
/// Reads SWC text into a graph: seven numbers a record (id, type, x, y, z, radius, parent, where parent -1 makes a
/// root) and "#" comments, which go to `meta`. Reading stops at the first thing that is neither; the records read up
/// to there stay in the graph and the result is false. Error lines accumulate in `GetErrorMessage` over the life of
/// the parser.
class Parser
{
public:
    bool ReadSWC(std::istream& stream, Graph& graph);
    bool ReadSWC(const char* text, Graph& graph);
    bool ReadSWCFromFile(const char* path, Graph& graph);
    std::string GetErrorMessage() { return m_errors.str(); }

private:
    enum class Item
    {
        Read,
        Stopped,
        FieldError
    };

    Item ReadItem(Graph& graph);
    Item ReadRecord(Graph& graph);
    void ReportAt(const char* text);
    int LineAt(const char* position) const;

    const char* m_text = nullptr;
    const char* m_position = nullptr;
    int m_line = 1;
    std::stringstream m_errors;
};

/// Writes a graph as SWC text: the comments, then a line per vertex in list order with its parent. A vertex with two
/// parents has the second edge turned round, so that the result is again a forest.
class Generator
{
public:
    bool Write(std::ostream& stream, const Graph& graph);
    bool Write(std::string& text, const Graph& graph);
    bool WriteToFile(const char* path, const Graph& graph);
    std::string GetErrorMessage() { return m_errors.str(); }

private:
    std::stringstream m_errors;
};
} // namespace SWCP
