#pragma once

#include "foundation/meshset/records/meshstore.h"
#include "projectfileio/projectmeta.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// Moves meshes between files and a project, with no scene or window.
///
/// One thread starts the work, and any may watch or cancel it. However the work ends, its progress then reads 100.
class MeshTransfer : public ProjectIO::IMeshOperation
{
public:
    using Names = std::vector<std::string>;

    explicit MeshTransfer(const ProjectIO::DBAccessor& database) : m_store(database) {}

    /// Each mesh is named after its file. A file of an unknown kind, or one that cannot be read, is logged with the
    /// cause and changes nothing; the others are imported all the same. True if every file was imported.
    bool ImportMeshes(const Names& paths);
    /// Writes each mesh to its path as OBJ text, with ".obj" in place of any extension. Stops with false when cancelled
    /// or at the first mesh that cannot be written, whose file stays as it was.
    bool ExportMeshes(const Names& names, const Names& paths);

    /// The same on a thread, after any earlier one has ended.
    void ImportMeshesAsync(Names paths);
    void ExportMeshesAsync(Names names, Names paths);

    void CancelIO() override { m_isCancelled = true; }
    float GetIOProgress() override { return m_progress; }
    std::string GetIOName() override;
    /// The files begun, and all of them.
    std::pair<int, int> GetIOItemizedProgress() override;

private:
    void Begin(size_t itemCount);
    void BeginItem(const std::string& path);
    void SetProgress(uint64_t done, uint64_t total);
    bool End(bool result);

    bool Import(const std::string& path);
    bool Export(const std::string& name, fs::path path);
    bool WriteOBJ(const MeshGeometry& mesh, ZR::FileHandle& file);

    MeshStore m_store;
    std::atomic<bool> m_isCancelled = false;
    std::atomic<float> m_progress = 0;
    uint64_t m_linesDone = 0;
    uint64_t m_linesTotal = 0;

    std::mutex m_mutex; ///< Guards the next three.
    std::string m_itemName;
    int m_itemsBegun = 0;
    int m_itemCount = 0;

    std::jthread m_thread; ///< Last, so that it is joined first.
};
