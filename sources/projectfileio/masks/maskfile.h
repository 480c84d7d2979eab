#pragma once

#include "foundation/voxels/raster.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <mutex>

namespace ProjectIO
{
class BlockFile;
class ProjectImplInterface;

/// A project's mask octree (.qzk): one block of 16-bit mask ids for each node and frame that has been painted.
///
/// The project owns the one instance (`Project::GetMaskFile`), so readers see what writers have written. The file is
/// made by the first write, and is complete on disk whenever a call has returned. Thread-safe. Failures are logged and
/// show as false or as an invalid raster.
class MaskFile
{
public:
    /// From the start of a record to its voxels.
    static constexpr uint64_t k_recordHeaderSize = 20;

    explicit MaskFile(ProjectImplInterface& project);
    ~MaskFile();

    boost::filesystem::path GetPath() const;
    bool Exists() const;

    /// The file's own if there is one, else the project's with every axis rounded up to a multiple of 4.
    glm::ivec3 GetBlockSize();

    bool HasBlock(int frame, int node);
    /// Whether nothing has been painted there. Unlike `!HasBlock`, it is false for a file that cannot be read.
    bool IsBlank(int frame, int node);

    /// An R16 raster of the mask block size: zeros for a node without a record, invalid for a damaged one.
    Raster ReadBlock(int frame, int node);

    /// Gives the node a record of zeros, unless it has one.
    bool AppendBlock(int frame, int node);

    /// Overwrites the node's record in place, or appends one. `block` is R16 and of the mask block size.
    bool WriteBlock(int frame, int node, const Raster& block);

    /// The file position of the node's voxels; 0 if it has no record.
    uint64_t GetPayloadOffset(int frame, int node);

    /// Deletes the file with all its masks.
    bool Remove();

private:
    BlockFile* Open();
    BlockFile* OpenOrCreate();
    glm::ivec3 GetBlockSize(const BlockFile* file) const;
    bool Append(int frame, int node, const Raster& block);

    ProjectImplInterface& m_project;
    std::mutex m_mutex;
    std::unique_ptr<BlockFile> m_file;
};
} // namespace ProjectIO
