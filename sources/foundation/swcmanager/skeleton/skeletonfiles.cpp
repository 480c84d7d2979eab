/*
 * Moves skeletons between files and the experiment's database. Imports read and parse their files
 * first, convert positions and radii to the stored frame, and then put the vertices and edges into
 * a batch for the database. Exports take a SkeletonGraph, convert its vertices with MemoryToFile
 * and build each text in memory before WriteTable replaces the file. SWC and component tables
 * number the vertices afresh within each component, while the position and adjacency tables share
 * the vertex ids raised by one.
 */
#include "foundation/swcmanager/skeleton/skeletonfiles.h"

#include "foundation/swcmanager/skeleton/hocfiles.h"
#include "foundation/swcmanager/skeleton/swcframes.h"
#include "foundation/swcmanager/skeleton/swcrecords.h"
#include "foundation/swcmanager/skeleton/swctypes.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>

using ProjectIO::CoordinateFrame;
using SWCFrames::PositionOf;

namespace
{
constexpr const char* k_componentTableHeader = "id,type,x,y,z,radius,parent_id\n";

std::string HeaderBlock(const std::string& projectName)
{
    // The lines start with '#', so SkipHeader passes over them when the file is imported again.
    // The blank line at the end stops SkipHeader and is then skipped by ParseSWC.
    std::string header = "#|\n#|  Exported from Tevoran:\n#|\n#|    Project = " + projectName +
                         "\n#|    Export Timestamp = " + SWCFrames::UtcTimestamp() + "\n#|\n#|  Type mapping:\n#| \n";
    for (const auto& [code, name] : SWCTypes::Configured())
        header += "#|    " + std::to_string(code) + " = " + name + "\n";
    return header + "#|\n\n";
}

std::string_view TrimBlanks(std::string_view line)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // Lines splits at '\n' alone, so files with CR LF ends leave a '\r' on each line, which is
    // taken off here.
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

std::vector<std::string> SplitAt(std::string_view line, char separator)
{
    std::vector<std::string> fields;
    // Separators in a row give empty fields: "a,,b" becomes "a", "" and "b". An empty line gives
    // one empty field, so the result is never empty.
    size_t begin = 0;
    for (size_t end; (end = line.find(separator, begin)) != std::string_view::npos; begin = end + 1)
        fields.emplace_back(line.substr(begin, end - begin));
    fields.emplace_back(line.substr(begin));
    return fields;
}

/// The leading decimal integer of a field, or 0 without one.
int64_t LeadingInteger(const std::string& field) { return std::strtoll(field.c_str(), nullptr, 10); }

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines = SplitAt(text, '\n');
    // A text that ends in a newline leaves an empty piece after it, which is no line. An empty
    // text thus has no lines at all.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

/// A record of an SWC file, as read.
struct SWCLine
{
    int64_t id;
    int type;
    glm::vec3 position;
    float radius;
    int64_t parent;
};

/// A file's records and its OFFSET. Throws as `std::stoi` and `std::stof` do on a malformed field.
struct SWCFile
{
    glm::vec3 offset{0.0f};
    std::vector<SWCLine> records;
};

/// Skips the comment lines at the top; returns the first line after them.
size_t SkipHeader(const std::vector<std::string>& lines, const std::function<void(const std::string&)>& onComment)
{
    size_t i = 0;
    for (; i < lines.size(); ++i)
    {
        // A blank line ends the header just as a record does; comments are looked for only above
        // that point.
        const std::string_view line = TrimBlanks(lines[i]);
        if (line.empty() || line.front() != '#')
            break;
        onComment(std::string(line));
    }
    return i;
}

SWCFile ParseSWC(const std::string& text)
{
    SWCFile file;
    const std::vector<std::string> lines = Lines(text);
    const size_t first = SkipHeader(lines, [&](const std::string& line) {
        // "# OFFSET 10 20 30" splits into "#", "OFFSET", "10", "20" and "30", so the numbers are
        // pieces 2 to 4. A missing one becomes an empty string, on which std::stof throws instead
        // of the index running past the end. If there are several such lines, the last one counts.
        if (line.compare(0, 8, "# OFFSET") != 0)
            return;
        const std::vector<std::string> pieces = SplitAt(line, ' ');
        const auto piece = [&](size_t i) { return i < pieces.size() ? pieces[i] : std::string(); };
        file.offset = {std::stof(piece(2)), std::stof(piece(3)), std::stof(piece(4))};
    });
    for (size_t i = first; i < lines.size(); ++i)
    {
        const std::string_view line = TrimBlanks(lines[i]);
        if (line.empty())
            continue;
        // A single tab anywhere makes tabs the separator for the whole line; otherwise it is split
        // at spaces.
        std::vector<std::string> fields = SplitAt(line, line.find('\t') != std::string_view::npos ? '\t' : ' ');
        // Short lines are filled up to seven fields, so that indexing stays in range and an absent
        // number throws in its conversion. Fields beyond the seventh are ignored.
        fields.resize(std::max<size_t>(fields.size(), 7));
        file.records.push_back({LeadingInteger(fields[0]), std::stoi(fields[1]),
                                glm::vec3(std::stof(fields[2]), std::stof(fields[3]), std::stof(fields[4])),
                                std::stof(fields[5]), std::stoll(fields[6])});
    }
    return file;
}

std::vector<SWCLine> ParseVaa3D(const std::string& text)
{
    std::vector<SWCLine> records;
    const std::vector<std::string> lines = Lines(text);
    for (size_t i = SkipHeader(lines, [](const std::string&) {}); i < lines.size(); ++i)
    {
        // Splits at spaces only. The type goes through LeadingInteger, so one without digits
        // becomes 0 here, where ParseSWC throws.
        std::vector<std::string> fields = SplitAt(TrimBlanks(lines[i]), ' ');
        fields.resize(std::max<size_t>(fields.size(), 7));
        records.push_back({LeadingInteger(fields[0]), int(LeadingInteger(fields[1])),
                           glm::vec3(std::stof(fields[2]), std::stof(fields[3]), std::stof(fields[4])),
                           std::stof(fields[5]), std::stoll(fields[6])});
    }
    return records;
}

/// What the files hold, or nothing if one cannot be read. Throws as the parsers do.
template <class Parse>
std::optional<std::vector<std::invoke_result_t<Parse, const std::string&>>> ReadAll(
    const std::vector<boost::filesystem::path>& paths, Parse parse)
{
    std::vector<std::invoke_result_t<Parse, const std::string&>> parsed;
    for (const boost::filesystem::path& path : paths)
    {
        // One unreadable file discards what was parsed from the others, so that a caller stores
        // the whole list or nothing.
        const std::optional<std::string> text = ZR::ReadWholeFile(path);
        if (!text)
        {
            QZERROR("Cannot read the skeleton file %s", path.string().c_str());
            return std::nullopt;
        }
        parsed.push_back(parse(*text));
    }
    return parsed;
}

/// The proofreading visits refer to the skeleton that an import replaces.
void ForgetVisits(const std::string& projectName)
{
    // The project name becomes part of a file name, so the file is deleted only if the result
    // passes as a plain name.
    const std::string name = projectName + "_proofread.json";
    if (ZR::IsPlainFileName(name))
        ZR::FileSystem::Delete(name, ZR::Location::LocalAppData);
}

bool WriteTable(const boost::filesystem::path& path, const std::string& text)
{
    if (ZR::ReplaceFile(path, text))
        return true;
    QZERROR("Error cannot open file: %s", path.string().c_str());
    return false;
}

void StoreSkeleton(ProjectIO::DBAccessor& db, const std::vector<SWCP::Vertex>& vertices,
                   const std::vector<SWCP::Edge>& edges)
{
    // Removal of the old skeleton and the new records share one batch and go to the database in a
    // single write.
    ProjectIO::DBBatch batch;
    SWCRecords::ReplaceAll(batch, db, vertices, edges, false);
    ProjectIO::WriteOrReport(db, batch, "Could not store the imported skeleton.");
}
} // namespace

namespace SkeletonFiles
{
bool WriteSWC(const SkeletonGraph& skeleton, const boost::filesystem::path& path, const CoordinateFrame& frame,
              const std::string& projectName)
{
    const std::string name = path.string();
    // The last four characters are cut as the extension, whatever they are, and a five-digit
    // component number is put in: "cell.swc" gives "cell00000.swc", "cell00001.swc" and so on.
    // Names under four characters are kept whole.
    const std::string stem = name.substr(0, name.size() < 4 ? name.size() : name.size() - 4);
    std::string meta;
    for (const std::string& line : skeleton.GetGraph().meta)
        meta += "#" + line + "\n";

    std::vector<SkeletonGraph::NumberedComponent> components = skeleton.NumberedComponents();
    // Without a skeleton the first file is its header alone, so that the file says so and a bad path still fails.
    if (components.empty())
        components.emplace_back();
    for (size_t n = 0; n < components.size(); ++n)
    {
        char number[32];
        std::snprintf(number, sizeof(number), "%05zu", n);
        const std::string file = stem + number + ".swc";
        std::string text = meta + HeaderBlock(projectName);
        for (size_t i = 0; i < components[n].vertices.size(); ++i)
        {
            const SWCP::Vertex written = SWCFrames::MemoryToFile(components[n].vertices[i], frame);
            char line[512];
            // Rows are numbered from 1 in each file, so the ids differ from those in the skeleton;
            // the parents come from the same NumberedComponent and must stay parallel to its
            // vertices.
            const int length = std::snprintf(line, sizeof(line), "%d %d %.15g %.15g %.15g %.7g %lld\n", int(i + 1),
                                             written.type, written.x, written.y, written.z, double(written.radius),
                                             (long long)components[n].parents[i]);
            // std::snprintf returns the length it wanted, or a negative number on an error. The
            // clamp keeps the append within the buffer in both cases.
            text.append(line, size_t(std::clamp(length, 0, int(sizeof(line)) - 1)));
        }
        // Stops at the first file that fails; components written before it stay on disk.
        if (!WriteTable(file, text))
            return false;
    }
    return true;
}

bool ImportSWCs(ProjectIO::DBAccessor& db, const std::vector<boost::filesystem::path>& paths,
                const std::string& projectName, const CoordinateFrame& frame)
{
    // Parsing is finished before the visits are deleted and the skeleton replaced, so a malformed
    // file leaves both as they were.
    const auto files = ReadAll(paths, ParseSWC);
    if (!files)
        return false;

    std::vector<SWCP::Vertex> vertices;
    std::vector<SWCP::Edge> edges;
    std::set<int64_t> ids;
    int64_t offset = 0;
    for (const SWCFile& file : *files)
    {
        // Each file's ids follow the previous files' count; ids with gaps would land on earlier vertices, so those
        // files move past the largest id instead.
        const bool collides =
            std::ranges::any_of(file.records, [&](const SWCLine& r) { return ids.contains(r.id + offset); });
        // Say the first file has ids 1, 2 and 10, so the offset is 3. A second file with ids 5, 6
        // and 7 would give 8, 9 and 10, and 10 is taken. The offset becomes 10 + 1 - 5 = 6 and the
        // ids 11, 12 and 13. Without gaps, files with ids 1 to 3 and 1 to 2 simply give 1 to 5.
        if (collides && !file.records.empty())
        {
            const int64_t smallest = std::ranges::min(file.records, {}, &SWCLine::id).id;
            offset = *ids.rbegin() + 1 - smallest;
        }
        for (const SWCLine& record : file.records)
        {
            // The file's OFFSET is in the units of the file, so it is added before the conversion.
            // The radius is a length and is converted without it.
            const glm::vec3 position =
                frame.FromCustomFrame(record.position + file.offset, CoordinateFrame::Center, CoordinateFrame::Voxels);
            SWCP::Vertex vertex(record.id + offset, record.type, position.x, position.y, position.z,
                                frame.FromCustomFrame(record.radius, CoordinateFrame::Voxels));
            vertices.push_back(vertex);
            // Ids are recorded only after the test above, so a file is compared with the files
            // before it and not with itself.
            ids.insert(vertex.id);
            // Parent -1 marks a root, which has no edge. Other parents are shifted by the same
            // offset as the ids, so links stay within their file.
            if (record.parent != -1)
                edges.emplace_back(record.parent + offset, vertex.id);
        }
        offset += int64_t(file.records.size());
    }

    ForgetVisits(projectName);
    StoreSkeleton(db, vertices, edges);
    return true;
}

bool ImportVaa3D(ProjectIO::DBAccessor& db, const boost::filesystem::path& path, glm::vec3 volumeSize,
                 const std::string& projectName)
{
    const auto files = ReadAll({path}, ParseVaa3D);
    if (!files)
        return false;

    const glm::vec3 v = SWCRecords::GetVoxelSize(db);
    const glm::vec3 half = volumeSize * 0.5f;
    std::vector<SWCP::Vertex> vertices;
    std::vector<SWCP::Edge> edges;
    for (const SWCLine& record : files->front())
    {
        // Positions are divided by the voxel size and centred, with y turned round. With voxel
        // size 0.5 and a volume of 100 per axis, the point (10, 10, 10) becomes (20 - 50, 50 - 20,
        // 20 - 50) = (-30, 30, -30). The radius is divided by the mean voxel size, so 2 becomes
        // about 4.
        const glm::vec3 p = record.position;
        vertices.emplace_back(record.id, record.type, p.x / v.x - half.x, half.y - p.y / v.y, p.z / v.z - half.z,
                              record.radius / ((v.x + v.y + v.z) * 0.33333334f));
        if (record.parent != -1)
            edges.emplace_back(record.parent, record.id);
    }

    ForgetVisits(projectName);
    StoreSkeleton(db, vertices, edges);
    return true;
}

bool ImportGraph(ProjectIO::DBAccessor& db, const SWCP::Graph& graph, const CoordinateFrame& frame)
{
    std::vector<SWCP::Vertex> vertices;
    vertices.reserve(graph.vertices.size());
    for (const SWCP::Vertex& vertex : graph.vertices)
    {
        vertices.push_back(SWCFrames::FileToDatabase(vertex, frame));
        // Marks that the graph brings along belong to another walk and are not taken over.
        vertices.back().visited = false;
    }

    ProjectIO::DBBatch batch;
    // Puts the records under keys made from their ids without calling ReplaceAll, unlike the file
    // imports, so existing records are not cleared first.
    for (const SWCP::Vertex& vertex : vertices)
        batch.PutRecord(SWCRecords::VertexKey(db, vertex.id), vertex);
    for (const SWCP::Edge& edge : graph.edges)
        batch.PutRecord(SWCRecords::EdgeKey(db, edge), edge);
    db.Write(batch);
    return true;
}

bool ImportHOCs(ProjectIO::DBAccessor& db, const std::vector<std::string>& paths, const CoordinateFrame& frame)
{
    // Read into a graph of its own: the skeleton in memory keeps matching its lookups until the next `InjectDB`.
    SWCP::Graph graph;
    HocReader reader(graph);
    // Nothing has been put into a batch yet, so an unreadable file or a malformed number leaves
    // the database unchanged.
    if (!reader.Read(std::vector<boost::filesystem::path>(paths.begin(), paths.end())))
        return false;

    std::vector<SWCP::Vertex> vertices;
    vertices.reserve(graph.vertices.size());
    for (const SWCP::Vertex& vertex : graph.vertices)
        vertices.push_back(SWCFrames::FileToDatabase(vertex, frame));

    ProjectIO::DBBatch batch;
    // Section numbers of an earlier import would be read over the new ones.
    SWCRecords::ReplaceAll(batch, db, vertices, graph.edges, true);
    // The mapping refers to vertex ids of this read, so it goes into the same batch as the
    // vertices. It has to follow ReplaceAll, which is told to clear the old sections.
    for (const auto& [id, section] : reader.GetSectionMapping())
    {
        const SWCRecords::SectionRecord record{id, section};
        batch.PutRecord(SWCRecords::SectionKey(db, record), record);
    }
    ProjectIO::WriteOrReport(db, batch, "Could not store the imported skeleton.");
    return true;
}

bool WriteHOC(const SkeletonGraph& skeleton, const boost::filesystem::path& path, const CoordinateFrame& frame,
              const std::string& projectName)
{
    // Taken from the skeleton itself, so that the hoc file can refer to vertices by their numbers
    // in the SWC export. The conversion below changes a copy, as HocExportModel expects a graph
    // already in the output frame.
    const std::map<int64_t, int64_t> numbers = skeleton.NumberComponents();
    SWCP::Graph copy = skeleton.GetGraph();
    for (SWCP::Vertex& vertex : copy.vertices)
        vertex = SWCFrames::MemoryToFile(vertex, frame);
    return HocExportModel(std::move(copy)).Write(path, projectName, numbers);
}

bool WriteComponentTables(const SkeletonGraph& skeleton, const boost::filesystem::path& path,
                          const CoordinateFrame& frame)
{
    const std::string name = path.string();
    const std::vector<SkeletonGraph::NumberedComponent> components = skeleton.NumberedComponents();
    // Without a skeleton the table is its header alone, so that the file says so and a bad path still fails.
    if (components.empty())
        return WriteTable(name, k_componentTableHeader);

    for (size_t i = 0; i < components.size(); ++i)
    {
        // The first component keeps the given name and later ones get a number: "cell.csv", then
        // "cell (1).csv" and "cell (2).csv". As in WriteSWC, the last four characters are taken
        // for the extension.
        const std::string file = i == 0 ? name
                                        : name.substr(0, name.size() < 4 ? name.size() : name.size() - 4) + " (" +
                                              std::to_string(i) + ").csv";
        std::string text = k_componentTableHeader;
        const SkeletonGraph::NumberedComponent& component = components[i];
        for (size_t n = 0; n < component.vertices.size(); ++n)
        {
            const SWCP::Vertex vertex = SWCFrames::MemoryToFile(component.vertices[n], frame);
            // Ids start again at 1 in each table, and the parent column uses that same numbering,
            // so rows of different tables cannot be joined by id.
            text += ZR::Format("%d,%d,%.15g,%.15g,%.15g,%.7g,%lld\n", int(n + 1), vertex.type, vertex.x, vertex.y,
                               vertex.z, double(vertex.radius), (long long)component.parents[n]);
        }
        if (!WriteTable(file, text))
            return false;
    }
    return true;
}

bool WritePositionTable(const SkeletonGraph& skeleton, const boost::filesystem::path& path,
                        const CoordinateFrame& frame)
{
    std::string text = "ID, X, Y, Z, Radius, Type\n";
    for (const SWCP::Vertex& stored : skeleton.GetGraph().vertices)
    {
        const SWCP::Vertex vertex = SWCFrames::MemoryToFile(stored, frame);
        // Ids are written one higher than stored, so vertex 0 appears as 1. WriteAdjacencyTable
        // shifts in the same way; changing one alone would break the match between the two tables.
        text += ZR::Format("%lld, %.4f, %.4f, %.4f, %.4f, %d\n", (long long)(vertex.id + 1), vertex.x, vertex.y,
                           vertex.z, double(vertex.radius), vertex.type);
    }
    return WriteTable(path, text);
}

bool WriteAdjacencyTable(const SkeletonGraph& skeleton, const boost::filesystem::path& path)
{
    std::string text = "Node ID, Adjacent Node IDs\n";
    // Each row holds a vertex followed by its neighbours, so rows differ in length; a vertex with
    // an empty neighbour list gives a row with just its id.
    for (const auto& [id, neighbours] : skeleton.GetAdjacency())
    {
        text += std::to_string(id + 1);
        for (const int64_t neighbour : neighbours)
            text += ", " + std::to_string(neighbour + 1);
        text += '\n';
    }
    return WriteTable(path, text);
}
} // namespace SkeletonFiles
