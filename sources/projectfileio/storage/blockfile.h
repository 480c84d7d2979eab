#pragma once

#include "platform/randomaccessfile.h"
#include "projectfileio/storage/bufferpool.h"
#include "projectfileio/storage/index.h"
#include "projectfileio/storage/mainheader.h"
#include "projectfileio/storage/record.h"
#include "projectfileio/storage/scramblekey.h"

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ProjectIO
{
/// The container behind a project's voxels (.qzg) and masks (.qzk): headers, a log of block records, and an index
/// that the log can always rebuild (docs/project-format.md). Records are only appended, so a crash at any moment costs
/// no more than the record being written.
///
/// Any number of threads may call the const members, also while one other thread changes the file. Every failure
/// throws an exception whose text can be shown to the user.
class BlockFile
{
public:
    static constexpr size_t k_signatureSize = 128;
    /// Why a file whose header disagrees with its index or its blocks is refused.
    static constexpr const char* k_headerDoesNotFit = "Its header does not fit its blocks, so it is damaged.";
    /// The notice for a flag of the header at `path` that says `claim` where `fact`, which the opening reads past: the
    /// file opens `openedAs` and is left as it was.
    static std::string DescribeDamagedFlag(const fs::path& path, const char* claim, const char* fact,
                                           const char* openedAs = "as it is");

    /// All that a file says about itself, beside its blocks.
    struct Description
    {
        MainHeader header;
        /// Its first conversion has begun and not ended.
        bool unfinished = false;
        bool scrambled = false;
        /// Each is empty or of its full size.
        std::string signature;
        std::string hash;
    };

    /// A block made ready to append.
    struct EncodedBlock
    {
        RecordKind kind;
        std::span<const char> payload;
        /// Whichever of the two the payload lies in.
        Raster voxels;
        std::optional<BufferPool::Lease> buffer;
    };

    /// Makes a file without blocks, which must not exist yet.
    BlockFile(const fs::path& path, const Description& description);
    /// Reads headers and index, or rebuilds a missing index in memory. Writes nothing. A header that disagrees with a
    /// sound index is refused; flags that disagree with what follows the index give way to it, with a notice.
    BlockFile(const fs::path& path, Platform::RandomAccessFile::Mode mode);

    /// Reads no more than the two ends of the file, and refuses what the constructor refuses there.
    static Description Peek(const fs::path& path);

    /// Before any block is read or written. From then on the file is described as scrambled exactly if it has a key.
    void SetKey(const std::optional<ScrambleKey>& key);
    const std::optional<ScrambleKey>& GetKey() const { return m_key; }

    Description GetDescription() const;
    MainHeader GetHeader() const;
    bool HasRecords() const;
    /// Of the block's record; 0 if it has none.
    uint64_t GetOffset(int frame, int node) const;

    /// Zeros if the block has no record.
    Raster Read(int frame, int node) const;

    /// How the record of a block fits the geometry of the header, unscrambled with the key.
    enum class Fit
    {
        /// It reads as the header describes it.
        Fits,
        /// It holds a block of another size.
        OtherSize,
        /// Its payload does not decompress: it is damaged, or unscrambled with another key than its own.
        Undecodable
    };
    /// For a block that has a record. Throws as `Read` does where the record's frame is damaged.
    Fit CheckFit(int frame, int node) const;
    /// For a block that has a record. Throws as `Read` does where the record's frame is damaged.
    RecordKind GetRecordKind(int frame, int node) const;

    /// Compressed, unless that gains nothing. It must not outlive the file.
    EncodedBlock Encode(const Raster& block) const;
    EncodedBlock EncodeRaw(const Raster& block) const;

    /// Supersedes the block's earlier record. The frame may lie beyond the frame count.
    void Append(int frame, int node, const EncodedBlock& block);
    /// Gives every node of the frame the record that it has in the frame before.
    void RepeatPreviousFrame(int frame);
    /// Writes over the payload of the block's record, which must be raw.
    void Overwrite(int frame, int node, const Raster& block);

    /// Makes the records durable, then writes the index, and last the headers. The geometry can only change while
    /// there are no records.
    void Commit(const Description& description);
    /// Whether the file on disk ends in its current index.
    bool IsCommitted() const { return m_committed; }
    /// Whether the index read on opening points at the root of the frame after the last that the header counts, which
    /// is not shown.
    bool HoldsUncountedFrame() const { return m_holdsUncountedFrame; }
    /// What the opening found amiss and read past, for the user.
    const std::vector<std::string>& GetNotices() const { return m_notices; }

    /// Undoes the appends since the last `Commit` or `KeepAppended`.
    void RollBack();
    void KeepAppended();

    /// Scans the records up to the first broken one. Signature and hash are dropped, since blocks may be missing.
    void RebuildIndex();

    /// Frees scratch memory.
    void Trim() const { m_buffers.Trim(); }

private:
    struct Undo
    {
        int frame;
        int node;
        uint64_t offset;
    };

    bool LoadIndex(const fs::path& path);
    std::optional<RecordHeader> FindRecordAt(uint64_t offset) const;
    RecordHeader ReadRecordHeader(uint64_t offset, int node) const;
    void ReadPayload(uint64_t offset, const RecordHeader& record, void* payload) const;

    void GrowIndex(int frame);
    void CutOffIndex();
    uint64_t AppendRecord(RecordHeader record, std::span<const char> payload);
    void Point(int frame, int node, uint64_t offset);
    void WriteIndex(const Description& description);
    void WriteHeaders(const Description& description);

    Platform::RandomAccessFile m_file;
    std::optional<ScrambleKey> m_key;
    mutable BufferPool m_buffers;

    /// Guards the next three against the writer, and is never held over a transfer.
    mutable std::mutex m_mutex;
    Description m_description;
    Index m_index;
    uint64_t m_recordsEnd;

    bool m_committed = false;
    bool m_holdsUncountedFrame = false;
    std::vector<std::string> m_notices;
    uint64_t m_keptEnd;
    std::vector<Undo> m_undo;
};
} // namespace ProjectIO
