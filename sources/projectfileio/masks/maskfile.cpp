/*
 * Stores a project's mask as 16-bit, single-channel blocks in a block file of its own, which is
 * opened on first use and created by the first append or write. Public calls that touch the open
 * file go through `Guarded`, which takes the mutex and turns exceptions into a logged default.
 * `Open`, `OpenOrCreate` and `Append` rely on that lock being held. The mutex is not recursive, so
 * a guarded operation must not call another guarded method.
 */
#include "projectfileio/masks/maskfile.h"

#include "projectfileio/projectimplinterface.h"
#include "projectfileio/storage/blockfile.h"
#include "zrframework/zrlog.h"

#include <stdexcept>

namespace ProjectIO
{
// `GetPayloadOffset` adds this constant to a record's offset, so a mismatch would make it point
// into the header or past the first voxels.
static_assert(MaskFile::k_recordHeaderSize == sizeof(RecordHeader));

namespace
{
/// Runs `operation` under the lock; what it throws is logged and gives the default of its result.
template <class Operation>
auto Guarded(std::mutex& mutex, const char* failure, Operation operation) -> decltype(operation())
{
    try
    {
        const std::lock_guard lock(mutex);
        return operation();
    }
    catch (const std::exception& error)
    {
        Print(LogError, "%s: %s", failure, error.what());
        // This gives false, 0 or an empty optional, so a caller sees a failure as an ordinary "no"
        // unless the result type sets it apart, as in `GetBlockSize`.
        return {};
    }
}

constexpr const char* k_readFailure = "Failed to read the mask file";
constexpr const char* k_writeFailure = "Failed to append to mask file";
} // namespace

MaskFile::MaskFile(ProjectImplInterface& project) : m_project(project) {}

MaskFile::~MaskFile() = default;

fs::path MaskFile::GetPath() const { return m_project.GetPaths().mask; }

bool MaskFile::Exists() const
{
    boost::system::error_code ignored;
    return fs::is_regular_file(GetPath(), ignored);
}

BlockFile* MaskFile::Open()
{
    // Existence is checked on every call, so a handle to a file that has since been deleted is
    // dropped.
    if (!Exists())
        m_file.reset();
    else if (!m_file)
    {
        auto file = std::make_unique<BlockFile>(GetPath(), Platform::RandomAccessFile::Mode::Update);
        for (const std::string& notice : file->GetNotices())
            Print(LogWarning, "%s", notice.c_str());
        const MainHeader header = file->GetHeader();
        if (header.GetRasterType() != Raster::R16 || header.pyramidHeight != m_project.GetPyramidHeight())
            throw std::runtime_error("Mask block meta data is corrupted.");
        // Kept only after the checks, so a file that was refused is tried again, and refused
        // again, on the next call.
        m_file = std::move(file);
    }
    return m_file.get();
}

BlockFile* MaskFile::OpenOrCreate()
{
    if (Open())
        return m_file.get();

    BlockFile::Description description;
    description.header = {GetBlockSize(nullptr), m_project.GetFrameCount(), m_project.GetPyramidHeight(), SingleChannel,
                          UINT16};
    if (m_project.GetStatus() == PS_INVALID || !description.header.IsValid())
        throw std::runtime_error("The project has no volume to mask.");

    // Under another name until it has its headers, since a file without them could never be opened again.
    const fs::path temporary = ProjectPaths::Temporary(GetPath());
    fs::remove(temporary);
    // The unnamed object is destroyed at the end of this statement, so it no longer holds the file
    // when the rename comes.
    BlockFile{temporary, description};
    fs::rename(temporary, GetPath());
    return Open();
}

glm::ivec3 MaskFile::GetBlockSize(const BlockFile* file) const
{
    // An existing file's own size wins. A new one rounds each side up to a multiple of 4: 130
    // becomes 133 / 4 * 4 = 132, and 128 stays 128.
    return file ? file->GetHeader().blockSize : (m_project.GetBlockSize() + 3) / 4 * 4;
}

glm::ivec3 MaskFile::GetBlockSize()
{
    const auto size = Guarded(m_mutex, k_readFailure, [&] { return std::optional(GetBlockSize(Open())); });
    return size ? *size : GetBlockSize(nullptr);
}

bool MaskFile::HasBlock(int frame, int node) { return GetPayloadOffset(frame, node) != 0; }

// After a failure this returns false, and so does `HasBlock`; the two are not exact opposites.
bool MaskFile::IsBlank(int frame, int node)
{
    return Guarded(m_mutex, k_readFailure, [&] { return !Open() || m_file->GetOffset(frame, node) == 0; });
}

uint64_t MaskFile::GetPayloadOffset(int frame, int node)
{
    return Guarded(m_mutex, k_readFailure, [&] {
        const uint64_t offset = Open() ? m_file->GetOffset(frame, node) : 0;
        return offset == 0 ? 0 : offset + k_recordHeaderSize;
    });
}

Raster MaskFile::ReadBlock(int frame, int node)
{
    return Guarded(m_mutex, k_readFailure, [&] {
        return Open() ? m_file->Read(frame, node) : Raster::ConstructEmpty(Raster::R16, GetBlockSize(nullptr));
    });
}

// Makes sure that the block exists: one already there keeps its contents and counts as success,
// otherwise an empty one is added.
bool MaskFile::AppendBlock(int frame, int node)
{
    return Guarded(m_mutex, k_writeFailure, [&] {
        const BlockFile* file = OpenOrCreate();
        return file->GetOffset(frame, node) != 0 ||
               Append(frame, node, Raster::ConstructEmpty(Raster::R16, GetBlockSize(file)));
    });
}

bool MaskFile::WriteBlock(int frame, int node, const Raster& block)
{
    return Guarded(m_mutex, k_writeFailure, [&] {
        BlockFile* file = OpenOrCreate();
        if (!file->GetHeader().Describes(block))
            throw std::runtime_error("The block does not have the size and type of a mask block.");
        if (file->GetOffset(frame, node) == 0)
            return Append(frame, node, block);
        file->Overwrite(frame, node, block);
        return true;
    });
}

bool MaskFile::Append(int frame, int node, const Raster& block)
{
    // A live project gains frames after its mask file has been made.
    BlockFile::Description description = m_file->GetDescription();
    // The count only grows. A file made at 5 frames accepts frame 7 once the project has 8, and
    // stays at 5 if the project reports 3.
    description.header.frameCount = std::max(description.header.frameCount, m_project.GetFrameCount());
    if (frame >= description.header.frameCount)
        throw std::out_of_range("Out of index.");

    m_file->Append(frame, node, m_file->EncodeRaw(block));
    m_file->Commit(description);
    return true;
}

bool MaskFile::Remove()
{
    return Guarded(m_mutex, "Failed to remove the mask file", [&] {
        // The handle is released first, since Windows may refuse to delete an open file. A file
        // that is not there is no error, and gives true.
        m_file.reset();
        fs::remove(GetPath());
        return true;
    });
}
} // namespace ProjectIO
