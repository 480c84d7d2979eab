// The skeleton imports and exports that a project offers without being open in the scene. Each works on a skeleton of
// its own, loaded from the experiment and dropped afterwards.

#include "foundation/swcmanager/skeleton/skeletonfiles.h"
#include "foundation/swcmanager/skeleton/swcrecords.h"
#include "projectfileio/projectimplinterface.h"
#include "zrframework/zrlog.h"

namespace
{
/// A malformed file is reported and changes nothing.
template <class Import>
bool Guarded(const char* what, Import&& import)
{
    // Only exceptions derived from std::exception end here, such as the std::invalid_argument that
    // std::stof throws for a field without digits. They are logged with their text and become
    // false, the same result that an unreadable file gives.
    try
    {
        return import();
    }
    catch (const std::exception& error)
    {
        QZERROR("Could not import the %s: %s", what, error.what());
        return false;
    }
}

/// Throws if a record is damaged.
SkeletonGraph LoadSkeleton(ProjectIO::DBAccessor& db)
{
    // Not const, so that its vectors can be moved into the graph instead of copied; nothing may
    // read them after the Replace.
    SWCRecords::Stored stored = SWCRecords::Load(db);
    SkeletonGraph skeleton;
    skeleton.Replace({.vertices = std::move(stored.vertices), .edges = std::move(stored.edges)});
    return skeleton;
}
} // namespace

bool ProjectMeta::ExportSkeletonSWC(const std::string& experiment, const std::string& path)
{
    // The experiment has to be entered before LoadSkeleton reads m_db; if that fails, no file is
    // touched. The other exports and the file imports keep the same order.
    if (!EnterExperiment(experiment))
        return false;
    // A damaged record makes LoadSkeleton throw before WriteSWC starts, so no file is written
    // then. The exception goes on to the caller, since exports do not pass through Guarded.
    return SkeletonFiles::WriteSWC(LoadSkeleton(m_db), path, GetCoordinateFrame(), GetProjectName());
}

bool ProjectMeta::ExportSkeletonHOC(const std::string& experiment, const std::string& path)
{
    if (!EnterExperiment(experiment))
        return false;
    return SkeletonFiles::WriteHOC(LoadSkeleton(m_db), path, GetCoordinateFrame(), GetProjectName());
}

bool ProjectMeta::ExportSkeletonCSV(const std::string& experiment, const std::string& path)
{
    if (!EnterExperiment(experiment))
        return false;
    return SkeletonFiles::WriteComponentTables(LoadSkeleton(m_db), path, GetCoordinateFrame());
}

bool ProjectMeta::ExportAdjacencyListCSV(const std::string& experiment, const std::string& path)
{
    if (!EnterExperiment(experiment))
        return false;
    const SkeletonGraph skeleton = LoadSkeleton(m_db);
    const boost::filesystem::path file(path);
    // The two tables share the folder and the name without its extension: "out/cell.csv" gives
    // "out/cell_adjacency.csv" and "out/cell_positions.csv".
    const boost::filesystem::path stem = file.parent_path() / file.stem();
    // Kept in a variable and tested last, so that a failed adjacency table does not short-circuit
    // the && and keep the position table from being written.
    const bool hasAdjacency = SkeletonFiles::WriteAdjacencyTable(skeleton, stem.string() + "_adjacency.csv");
    return SkeletonFiles::WritePositionTable(skeleton, stem.string() + "_positions.csv", GetCoordinateFrame()) &&
           hasAdjacency;
}

bool ProjectMeta::ImportSkeletonSWC(const std::string& experiment, const std::vector<std::string>& files)
{
    if (!EnterExperiment(experiment))
        return false;
    // ImportSWCs parses the whole list of files before it stores anything, so a malformed field
    // throws while the database is still unchanged.
    return Guarded("SWC files", [&] {
        return SkeletonFiles::ImportSWCs(m_db, {files.begin(), files.end()}, GetProjectName(), GetCoordinateFrame());
    });
}

bool ProjectMeta::ImportSkeletonHOC(const std::string& experiment, const std::vector<std::string>& files)
{
    if (!EnterExperiment(experiment))
        return false;
    return Guarded("hoc files", [&] { return SkeletonFiles::ImportHOCs(m_db, files, GetCoordinateFrame()); });
}

bool ProjectMeta::ImportSkeletonSWCFromVaa3D(const std::string& experiment, const std::string& path,
                                             const glm::vec3 scale)
{
    if (!EnterExperiment(experiment))
        return false;
    // `scale` arrives in ImportVaa3D as `volumeSize`, of which half is used per axis to move the
    // origin to the centre. It takes the place of the coordinate frame that the other imports
    // pass.
    return Guarded("Vaa3D SWC file", [&] { return SkeletonFiles::ImportVaa3D(m_db, path, scale, GetProjectName()); });
}

bool ProjectMeta::ImportSWCGraph(const SWCP::Graph& graph)
{
    // Enters no experiment: the graph goes into the database as m_db stands at the call, so the
    // caller has to have chosen the experiment before.
    return SkeletonFiles::ImportGraph(m_db, graph, GetCoordinateFrame());
}

namespace ProjectIO
{
bool Project::ExportSkeletonSWC(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportSkeletonSWC(experiment, path);
}

bool Project::ExportSkeletonHOC(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportSkeletonHOC(experiment, path);
}

bool Project::ExportSkeletonCSV(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportSkeletonCSV(experiment, path);
}

bool Project::ExportAdjacencyListCSV(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportAdjacencyListCSV(experiment, path);
}

bool Project::ImportSkeletonSWC(const std::string& experiment, const std::vector<std::string>& files)
{
    return m_impl->ImportSkeletonSWC(experiment, files);
}

bool Project::ImportSkeletonHOC(const std::string& experiment, const std::vector<std::string>& files)
{
    return m_impl->ImportSkeletonHOC(experiment, files);
}

bool Project::ImportSkeletonSWCFromVaa3D(const std::string& experiment, const std::string& path, const glm::vec3 scale)
{
    return m_impl->ImportSkeletonSWCFromVaa3D(experiment, path, scale);
}

// The reference is not const, yet ProjectMeta::ImportSWCGraph takes the graph as const and
// converts copies of its vertices.
bool Project::ImportSWCGraph(SWCP::Graph& graph) { return m_impl->ImportSWCGraph(graph); }
} // namespace ProjectIO
