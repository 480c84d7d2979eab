#pragma once

#include "foundation/swcmanager/swcp/swcgraph.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

/// One unbranched run of points of a NEURON morphology.
struct HocSection
{
    int32_t number = 0;
    int32_t type = 0;
    std::vector<SWCP::Vertex> points;
    std::shared_ptr<HocSection> parent;
    /// Whether the section hangs from its parent's first point rather than its last.
    bool atParentStart = false;
};

/// Reads the part of hoc that the export writes: "sections[n] { ... }" blocks of pt3dadd points, section lists filled
/// with append, and connect statements, each naming the parent of the section that follows it. Also reads
/// morphologies written by hand or by other tools: sections with names of their own ("soma { ... }",
/// "dend[4] { ... }"), connected by connect statements anywhere in the file, also inside one-line `for` loops. Point
/// ids count from 0 across all files of one read; type codes come from the section lists' names through "swcTypes",
/// and unknown names get new codes. A named section outside any list takes the type whose name it holds or begins.
class HocReader
{
public:
    explicit HocReader(SWCP::Graph& target);

    /// False, leaving the target as it was, if a file cannot be read. Throws as `std::stoi` and `std::stof` do on a
    /// malformed number.
    bool Read(const std::vector<boost::filesystem::path>& paths);
    std::map<int64_t, int32_t> GetSectionMapping() const;

private:
    void ReadFile(const std::string& text, int64_t& nextId);
    int32_t CodeOf(const std::string& name);
    int32_t CodeWithin(const std::string& sectionName) const;
    void BuildGraph();

    SWCP::Graph& m_target;
    std::map<std::string, int32_t> m_codeByName;
    std::vector<std::shared_ptr<HocSection>> m_sections;
};

/// A skeleton cut into sections of one type each, as the hoc export writes it. The graph is already in the output
/// frame.
class HocExportModel
{
public:
    explicit HocExportModel(SWCP::Graph skeleton);

    /// `numbers` gives each vertex the number under which the SWC export writes it.
    bool Write(const boost::filesystem::path& path, const std::string& projectName,
               const std::map<int64_t, int64_t>& numbers) const;
    std::string Format(const std::string& projectName, const std::map<int64_t, int64_t>& numbers) const;
    std::string GetTypeName(int32_t type) const;
    const std::vector<std::shared_ptr<HocSection>>& GetSections() const { return m_sections; }

private:
    void CutIntoSections();

    SWCP::Graph m_skeleton;
    std::vector<std::shared_ptr<HocSection>> m_sections;
    std::map<int32_t, std::string> m_typeNames;
    std::map<int64_t, std::set<int64_t>> m_neighbours;
    std::map<int64_t, SWCP::Vertex> m_vertexById;
    /// Ordered, so that the largest is found and any one removed in logarithmic time.
    std::set<int64_t> m_leaves;
};
