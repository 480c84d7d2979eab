// The skeleton imports and exports that a project offers without being open in the scene. Each works on a manager of
// its own, loaded from the experiment and dropped afterwards.

#include "foundation/swcmanager/swcmanager.h"
#include "projectfileio/projectimplinterface.h"
#include "zrframework/zrlog.h"

namespace
{
/// A malformed file is reported and changes nothing.
template <class Import>
bool Guarded(const char* what, Import&& import)
{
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
} // namespace

bool ProjectMeta::ExportSkeletonSWC(const std::string& experiment, const std::string& path)
{
    if (!EnterExperiment(experiment))
        return false;
    SWCManager skeleton;
    skeleton.InjectDB(m_db);
    return skeleton.DumpSWC(path, GetCoordinateFrame(), GetProjectName());
}

bool ProjectMeta::ExportSkeletonHOC(const std::string& experiment, const std::string& path)
{
    if (!EnterExperiment(experiment))
        return false;
    SWCManager skeleton;
    skeleton.InjectDB(m_db);
    return skeleton.DumpHOC(path, GetCoordinateFrame(), GetProjectName());
}

bool ProjectMeta::ExportSkeletonCSV(const std::string& experiment, const std::string& path)
{
    if (!EnterExperiment(experiment))
        return false;
    SWCManager skeleton;
    skeleton.InjectDB(m_db);
    return skeleton.DumpCSV(path, GetCoordinateFrame());
}

bool ProjectMeta::ExportAdjacencyListCSV(const std::string& experiment, const std::string& path)
{
    if (!EnterExperiment(experiment))
        return false;
    SWCManager skeleton;
    skeleton.InjectDB(m_db);
    const boost::filesystem::path file(path);
    const boost::filesystem::path stem = file.parent_path() / file.stem();
    const bool hasAdjacency = skeleton.DumpAdjListCSV(stem.string() + "_adjacency.csv");
    return skeleton.DumpPositionsCSV(stem.string() + "_positions.csv", GetCoordinateFrame()) && hasAdjacency;
}

bool ProjectMeta::ImportSkeletonSWC(const std::string& experiment, const std::vector<std::string>& files)
{
    if (!EnterExperiment(experiment))
        return false;
    SWCManager skeleton;
    skeleton.UseDatabase(m_db);
    return Guarded("SWC files", [&] {
        return skeleton.IngestSWCs({files.begin(), files.end()}, GetProjectName(), GetCoordinateFrame());
    });
}

bool ProjectMeta::ImportSkeletonHOC(const std::string& experiment, const std::vector<std::string>& files)
{
    if (!EnterExperiment(experiment))
        return false;
    SWCManager skeleton;
    skeleton.UseDatabase(m_db);
    return Guarded("hoc files", [&] { return skeleton.IngestHOCs(files, GetProjectName(), GetCoordinateFrame()); });
}

bool ProjectMeta::ImportSkeletonSWCFromVaa3D(const std::string& experiment, const std::string& path,
                                             const glm::vec3 scale)
{
    if (!EnterExperiment(experiment))
        return false;
    SWCManager skeleton;
    skeleton.UseDatabase(m_db);
    return Guarded("Vaa3D SWC file", [&] { return skeleton.IngestSWCFromVaa3D(path, scale, GetProjectName()); });
}

bool ProjectMeta::ImportSWCGraph(const SWCP::Graph& graph)
{
    SWCManager skeleton;
    skeleton.UseDatabase(m_db);
    return skeleton.IngestSWCGraph(graph, GetCoordinateFrame());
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

bool Project::ImportSWCGraph(SWCP::Graph& graph)
{
    return m_impl->ImportSWCGraph(graph);
}
} // namespace ProjectIO
