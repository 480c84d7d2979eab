#pragma once

#include "projectfileio/projectmeta.h"
#include "projectfileio/projectpaths.h"
#include "projectfileio/storage/scramblekey.h"

namespace leveldb
{
struct Options;
}

namespace ProjectIO
{
/// One kind of project, behind `Project`, which describes the members. Here a block is addressed node first.
class ProjectImplInterface : public ProjectMeta
{
public:
    ~ProjectImplInterface() override;

    /// Limits the memory budget to half of what is available now.
    virtual void InitMemoryReservation() = 0;
    virtual void Init(DataType dataType, Channels channels, glm::ivec3 blockSize, int frameCount,
                      int pyramidHeight) = 0;
    virtual void Terminate() = 0;
    virtual void Wait() = 0;

    virtual bool AddBlock(Raster block, int path, int timePoint, MemoryReservation reservation, bool keepInCache) = 0;
    virtual Raster GetBlock(int path, int timePoint, bool request);
#ifndef SWIG
    virtual Raster GetBlock(int path, int timePoint, bool request, std::function<bool()> stillNeeded) = 0;
#endif
    virtual Raster GetBlockSynchronous(int path, int timePoint, MemoryReservation reservation,
                                       bool keepInCache = true) = 0;
    virtual bool DoesBlockExist(int path, int timePoint) = 0;
#ifndef SWIG
    /// Whether a block has failed to read since the blocks were last changed.
    virtual bool HasDamagedBlocks() { return false; }
#endif
    virtual void FinalizeConversion() = 0;
    /// Rebuilds the block index from the records.
    virtual void CreateIndex() = 0;

    /// Evicts the block that was used longest ago.
    virtual void FreeBlock() = 0;
    /// Evicts until the cache is within its limits.
    virtual void UpdateCacheSize() = 0;
    virtual MemoryReserver GetReserver() = 0;
    virtual size_t GetCacheSize() = 0;
    virtual void SetMinCacheSize(size_t bytes) = 0;
    virtual void SetMaxCacheSize(size_t bytes) = 0;
    virtual size_t GetMaxCacheSize() = 0;

    virtual ProjectStatus GetStatus() = 0;
    virtual int GetFrameCount() = 0;
    virtual int GetPyramidHeight() = 0;
    virtual int GetTreeK();
    virtual glm::ivec3 GetBlockSize() = 0;
    virtual Channels GetChannelCount() = 0;
    virtual DataType GetDataType() = 0;
    virtual std::string GetProjectHash();
    std::string GetProjectName() override;
    virtual fs::path GetPathToQzgFile();
    virtual glm::mat4 GetSWCTransform();
    virtual glm::vec3 GetVoxelSize();
    /// The extent in voxels, times `scale`.
    virtual glm::vec3 GetProjectDimensions(glm::vec3 scale);

    DBAccessor GetDBAccessor();
    /// Opens the working database, restoring it from the snapshot if need be. True at once if it is open.
    bool InitDB(leveldb::Options& options);

    /// Empty unless `SetPointer` has named an owner that is still alive.
    ProjectImplInterfacePtr Lock();
    void SetPointer(ProjectImplInterfacePtr self);

#ifndef SWIG
    // Kinds that are read-only refuse these.
    virtual bool WriteBlock(const Raster& block, int path, int timePoint);
    virtual bool DefineGeometry(DataType dataType, Channels channels, const Geometry& geometry);
    virtual bool CommitFrames(int frameCount);
    virtual bool RepeatPreviousFrame(int timePoint);
    virtual void AbortWriting();

    void SetVoxelUnit(const std::string& unit);
    glm::ivec3 GetExtent() override;
    Geometry GetGeometry();
    Raster::DataType GetRasterType();
    const ProjectPaths& GetPaths() const { return m_paths; }
    MaskFile& GetMaskFile();

    std::string GetLastError() const;
    /// Keeps the message for `GetLastError` and logs it as an error: whatever failed, the caller goes on. Always false.
    bool Fail(const std::string& message);
    /// What opening found amiss and read past: the kind's own, then its database's.
    std::vector<std::string> GetNotices() const;
#endif

protected:
    ProjectImplInterface();

    /// Throws if that fails. `isNew` says that finding no snapshot is no cause for alarm.
    void OpenDatabase(bool isNew);
    bool RefuseWriting();
    /// Logs it as a warning, and keeps it for `GetNotices`.
    void AddNotice(const std::string& notice);

    ProjectPaths m_paths;
    /// Set for a scrambled project.
    std::optional<ScrambleKey> m_key;

private:
    void OpenDatabase(const leveldb::Options& options, bool isNew);

    std::weak_ptr<ProjectImplInterface> m_self;
    std::unique_ptr<MaskFile> m_maskFile;
    mutable std::mutex m_errorMutex;
    std::string m_lastError;
    std::vector<std::string> m_notices;
};
} // namespace ProjectIO
