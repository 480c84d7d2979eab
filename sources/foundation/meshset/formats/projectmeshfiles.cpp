// The operations of a project that read and write mesh files.

#include "foundation/meshset/formats/meshtransfer.h"
#include "projectfileio/projectimplinterface.h"

namespace
{
/// Hosts join the entries of a list with "\r\n".
MeshTransfer::Names SplitList(std::string_view list)
{
    constexpr std::string_view k_separator = "\r\n";
    MeshTransfer::Names entries;
    for (size_t start = 0; start < list.size();)
    {
        // After the last separator find returns npos, the largest value, and the minimum turns it
        // into the end of the list.
        const size_t end = std::min(list.find(k_separator, start), list.size());
        entries.emplace_back(list.substr(start, end - start));
        // For "a.obj\r\nb.obj" the entries are [0, 5) and [7, 12), and start then passes the size
        // and ends the loop. A trailing separator adds no empty entry, but two in a row do.
        start = end + k_separator.size();
    }
    return entries;
}

/// Waits for the project's previous transfer. Null if there is no such experiment.
std::shared_ptr<MeshTransfer> NewTransfer(ProjectMeta& project, const ProjectIO::DBAccessor& database,
                                          const std::string& experiment)
{
    // Leaving here keeps the project's current mesh operation in place when the experiment cannot
    // be entered.
    if (!project.EnterExperiment(experiment))
        return nullptr;
    const auto transfer = std::make_shared<MeshTransfer>(database);
    project.SetMeshOperation(transfer);
    return transfer;
}
} // namespace

bool ProjectMeta::ImportMeshOBJs(const std::string& experiment, const std::string& files)
{
    const auto transfer = NewTransfer(*this, m_db, experiment);
    if (transfer)
        transfer->ImportMeshesAsync(SplitList(files));
    // True means that the import was handed over, not that it succeeded.
    return transfer != nullptr;
}

bool ProjectMeta::ImportMeshOBJsSync(const std::string& experiment, const std::vector<boost::filesystem::path>& files)
{
    MeshTransfer::Names paths;
    for (const fs::path& file : files)
        paths.push_back(file.string());
    const auto transfer = NewTransfer(*this, m_db, experiment);
    // False stands both for an experiment that cannot be entered and for an import that failed.
    return transfer && transfer->ImportMeshes(paths);
}

bool ProjectMeta::ExportMeshOBJs(const std::string& experiment, const std::string& meshes, const std::string& files)
{
    const auto transfer = NewTransfer(*this, m_db, experiment);
    if (transfer)
        transfer->ExportMeshesAsync(SplitList(meshes), SplitList(files));
    // As with the asynchronous import, the result tells only whether the experiment was entered.
    return transfer != nullptr;
}

namespace ProjectIO
{
bool Project::ImportMeshOBJs(const std::string& experiment, const std::string& files)
{
    return m_impl->ImportMeshOBJs(experiment, files);
}

bool Project::ImportMeshOBJsSync(const std::string& experiment, const std::vector<boost::filesystem::path>& files)
{
    return m_impl->ImportMeshOBJsSync(experiment, files);
}

bool Project::ExportMeshOBJs(const std::string& experiment, const std::string& meshes, const std::string& files)
{
    return m_impl->ExportMeshOBJs(experiment, meshes, files);
}
} // namespace ProjectIO
