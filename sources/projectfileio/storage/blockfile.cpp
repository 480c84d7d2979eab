/*
 * Stores blocks in one file: a header, records one after another, then an index of their offsets,
 * a foot that points back to the index, and a signature and a hash if there are any. Opening reads
 * both ends, and rebuilds the index from the records if the end is not sound. Appending cuts the
 * index off; Commit syncs new records before it writes index and header, and RollBack returns to
 * the last kept state. The mutex guards index and description for readers, but not the undo list,
 * so writing calls must not overlap.
 */
#include "projectfileio/storage/blockfile.h"

#include "projectfileio/storage/digest.h"
#include "zrframework/zrstrings.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <ranges>
#include <stdexcept>
#include <string_view>

namespace ProjectIO
{
namespace
{
using Platform::RandomAccessFile;

constexpr uint32_t k_magic = 0x5EDA8A6D;
constexpr uint16_t k_version = 2;
constexpr uint32_t k_indexTag = 0x58444E49; // "INDX"

// The values are part of the format. Signed and Hashed say what follows the foot at the end of the
// file, the other two describe the state of the project.
enum Flags : uint16_t
{
    Signed = 1,
    Scrambled = 2,
    Hashed = 4,
    Unfinished = 8
};

// Written and read as it lies in memory, so the order and size of the fields are the format. 8
// bytes precede the main header, which must take 28 for the records to start at 36.
struct FileHeader
{
    uint32_t magic = k_magic;
    uint16_t version = k_version;
    uint16_t flags = 0;
    MainHeader main;
};

// WriteIndex stores the same number as tableSize and as count, and reading goes by count.
struct IndexHead
{
    int32_t tableSize;
    int32_t nodesPerFrame;
    int32_t count;
};

// Packed, because alignment to the 8-byte offset would otherwise pad the 12 bytes to 16.
struct [[gnu::packed]] IndexFoot
{
    uint64_t indexOffset;
    uint32_t tag;
};

constexpr uint64_t k_firstRecord = sizeof(FileHeader);
static_assert(k_firstRecord == 36 && sizeof(IndexHead) == 12 && sizeof(IndexFoot) == 12);

/// A file holds at least a byte per slot unless it is very sparse. Beyond that, its header is not believed.
constexpr uint64_t k_slotsAlwaysBelieved = 1 << 22;

template <class T>
bool ReadAt(const RandomAccessFile& file, uint64_t position, T& value)
{
    return file.ReadAt(position, &value, sizeof(T));
}

FileHeader ReadFileHeader(const RandomAccessFile& file)
{
    FileHeader header;
    if (!ReadAt(file, 0, header) || header.magic != k_magic)
        throw std::runtime_error("It is not a Tevoran project file.");
    // The known flags add up to 15, so a header with the bit 16 set is refused like one of another
    // version.
    if (header.version != k_version || (header.flags & ~(Signed | Scrambled | Hashed | Unfinished)))
        throw std::runtime_error("It was written in a format that this version does not know.");
    // A fresh header need not be valid. It counts as having no nodes, see CountNodesPerFrame.
    if (!header.main.IsFresh() && !header.main.IsValid())
        throw std::runtime_error("Its header is damaged.");
    return header;
}

/// What follows the index: a signature and a hash, each if flagged.
struct Trailer
{
    bool isSigned = false;
    bool isHashed = false;

    size_t GetSignatureSize() const { return isSigned ? BlockFile::k_signatureSize : 0; }
    size_t GetSize() const { return GetSignatureSize() + (isHashed ? k_hashBlockSize : 0); }
    bool operator==(const Trailer&) const = default;
};

// FindIndexDespiteFlags accepts a layout only if no other one fits, so the order of these does not
// matter.
constexpr Trailer k_trailers[] = {{false, false}, {false, true}, {true, true}, {true, false}};

/// A signature holds the project's public key, then the digest that it signs.
constexpr size_t k_signedDigestAt = 32;

const char* Describe(Trailer trailer)
{
    if (trailer.isSigned)
        return trailer.isHashed ? "a signature and a hash" : "a signature and no hash";
    return trailer.isHashed ? "a hash and no signature" : "neither a signature nor a hash";
}

/// An index that the end of the file vouches for, with what follows it.
struct FoundIndex
{
    uint64_t offset = 0;
    IndexHead head{};
    std::string signature;
    std::string hash;
};

// Works backwards from the end of the file, on the assumption that it ends in this trailer. Head,
// offsets and foot must fill the space exactly: with records up to 136 and 2 offsets, the foot has
// to start at 136 + 12 + 16 = 164, and without a trailer the file is 176 bytes long.
std::optional<FoundIndex> FindIndex(const RandomAccessFile& file, Trailer trailer)
{
    std::string bytes(trailer.GetSize(), '\0');
    const uint64_t size = file.GetSize();
    // Keeps the unsigned subtractions below from wrapping around in a very short file.
    if (size < k_firstRecord + sizeof(IndexHead) + sizeof(IndexFoot) + bytes.size())
        return std::nullopt;

    const uint64_t footOffset = size - bytes.size() - sizeof(IndexFoot);
    IndexFoot foot;
    FoundIndex found;
    // The order matters: the foot must be confirmed before its offset is followed, and the count
    // must be known not to be negative before it is converted to an unsigned number.
    if (!ReadAt(file, footOffset, foot) || foot.tag != k_indexTag || foot.indexOffset < k_firstRecord ||
        !ReadAt(file, foot.indexOffset, found.head) || found.head.count < 0 ||
        foot.indexOffset + sizeof(IndexHead) + sizeof(uint64_t) * static_cast<uint64_t>(found.head.count) !=
            footOffset ||
        !file.ReadAt(size - bytes.size(), bytes.data(), bytes.size()))
        return std::nullopt;

    found.offset = foot.indexOffset;
    found.signature = bytes.substr(0, trailer.GetSignatureSize());
    found.hash = bytes.substr(trailer.GetSignatureSize());
    return found;
}

/// Whether the trailer is what a writer leaves there: the hash of a digest, and a signature of that same digest. A
/// project is hashed before it can be signed.
bool IsSound(const FoundIndex& found)
{
    const std::optional<Digest> digest = FromHashBlock(found.hash);
    // Having no hash is acceptable by itself, but a hash block that does not decode is not.
    if (!found.hash.empty() && !digest)
        return false;
    if (found.signature.empty())
        return true;
    const std::string_view signedDigest(found.signature.data() + k_signedDigestAt, sizeof(Digest));
    return digest && signedDigest == std::string_view(reinterpret_cast<const char*>(digest->data()), sizeof(Digest));
}

/// Flags are single bits, and a bad disk flips those too. Where the flagged trailer leads to no index, the one other
/// layout of the file's end that does, and whose trailer is sound, is what the file holds.
std::optional<FoundIndex> FindIndexDespiteFlags(const RandomAccessFile& file, const fs::path& path, Trailer flagged,
                                                std::vector<std::string>& notices)
{
    std::optional<FoundIndex> found;
    Trailer held;
    for (const Trailer trailer : k_trailers)
    {
        // The flagged layout is skipped because ReadOutline has already tried it. If the Signed
        // bit alone was lost, the flags say "hash only", and the layout with both is the one to be
        // found here.
        std::optional<FoundIndex> candidate = trailer == flagged ? std::nullopt : FindIndex(file, trailer);
        if (!candidate || !IsSound(*candidate))
            continue;
        // With two sound layouts, choosing one would be a guess. Giving none makes the caller
        // treat the file as having no index.
        if (found)
            return std::nullopt;
        found = std::move(candidate);
        held = trailer;
    }
    if (found)
        notices.push_back(BlockFile::DescribeDamagedFlag(path, ZR::Format("it ends in %s", Describe(flagged)).c_str(),
                                                         ZR::Format("it ends in %s", Describe(held)).c_str()));
    return found;
}

/// The two ends of a file.
struct Outline
{
    BlockFile::Description description;
    /// 0 if the file does not end in an index.
    uint64_t indexOffset = 0;
    IndexHead index{};
    std::vector<std::string> notices;
};

int64_t CountNodesPerFrame(const MainHeader& header)
{
    return header.IsFresh() ? 0 : GetNodeCount(header.pyramidHeight);
}

/// A writer sizes the index for every frame that the header counts before it writes either, so an index of other
/// nodes, or of fewer frames, says that the header is damaged. The rebuild by scanning would take it at its word.
void ConfirmIndexFitsHeader(const Outline& outline)
{
    const MainHeader& header = outline.description.header;
    const int64_t nodesPerFrame = CountNodesPerFrame(header);
    // More offsets than the header counts are accepted, because a writer may have been interrupted
    // before it raised the frame count. With 9 nodes and 10 frames, 90 or 99 offsets pass and 81
    // do not.
    if (outline.index.nodesPerFrame != nodesPerFrame || outline.index.count < nodesPerFrame * header.frameCount)
        throw std::runtime_error(BlockFile::k_headerDoesNotFit);
}

/// The first conversion's end writes the hash and lifts the flag of an unfinished one in one commit, so a file that
/// holds a hash is finished whatever its flag says, and is no leftover to be converted over.
void ConfirmUnfinished(const fs::path& path, Outline& outline)
{
    BlockFile::Description& description = outline.description;
    if (!description.unfinished || (description.hash.empty() && description.signature.empty()))
        return;
    description.unfinished = false;
    outline.notices.push_back(BlockFile::DescribeDamagedFlag(
        path, "its conversion is unfinished", "the file holds the hash of a finished one", "as finished"));
}

// Throws if the header is unusable or contradicts the index. If there is merely no index, the
// offset stays 0, which LoadIndex answers with false, and Peek returns a description without
// signature and hash.
Outline ReadOutline(const RandomAccessFile& file, const fs::path& path)
{
    const FileHeader header = ReadFileHeader(file);
    Outline outline;
    outline.description.header = header.main;
    outline.description.unfinished = header.flags & Unfinished;
    outline.description.scrambled = header.flags & Scrambled;

    const Trailer flagged{(header.flags & Signed) != 0, (header.flags & Hashed) != 0};
    std::optional<FoundIndex> found = FindIndex(file, flagged);
    if (!found)
        found = FindIndexDespiteFlags(file, path, flagged, outline.notices);
    if (!found)
        return outline;

    outline.indexOffset = found->offset;
    outline.index = found->head;
    outline.description.signature = std::move(found->signature);
    outline.description.hash = std::move(found->hash);
    // Looks at the signature and the hash, so it must come after they are set.
    ConfirmUnfinished(path, outline);
    ConfirmIndexFitsHeader(outline);
    return outline;
}

/// No byte of an LZ4 stream stands for more bytes of its output.
constexpr uint64_t k_mostLz4Expansion = 255;

[[noreturn]] void ThrowDamagedBlock(uint64_t offset)
{
    throw std::runtime_error(ZR::Format("Failed to read block %lld", static_cast<long long>(offset)));
}

// A view, so the raster must outlive it.
std::span<const char> BytesOf(const Raster& raster)
{
    return {reinterpret_cast<const char*>(raster.GetData()), raster.GetDataSize()};
}
} // namespace

BlockFile::BlockFile(const fs::path& path, const Description& description)
    : m_file(path, RandomAccessFile::Mode::Create), m_recordsEnd(k_firstRecord), m_keptEnd(k_firstRecord)
{
    try
    {
        // Writes the header and an index without records at once, so that a project can be opened
        // again before it has any block.
        Commit(description);
    }
    catch (const std::exception&)
    {
        boost::system::error_code ignored;
        // The form with an error code does not throw, so the exception that is passed on remains
        // the one that explains the failure.
        fs::remove(path, ignored);
        throw;
    }
}

BlockFile::BlockFile(const fs::path& path, RandomAccessFile::Mode mode)
    : m_file(path, mode), m_recordsEnd(k_firstRecord), m_keptEnd(k_firstRecord)
{
    // False means only that the index is unsound. A damaged header throws instead, and the file is
    // then not opened at all.
    if (LoadIndex(path))
        return;
    // Happens in memory only. The file gets its new index with the next Commit.
    RebuildIndex();
    m_notices.push_back(ZR::Format("%s does not end in a sound index, as a write that was cut short leaves it, so its "
                                   "index is rebuilt from its blocks. Any hash or signature that it had is dropped.",
                                   path.c_str()));
}

std::string BlockFile::DescribeDamagedFlag(const fs::path& path, const char* claim, const char* fact,
                                           const char* openedAs)
{
    return ZR::Format("The header of %s says that %s, where %s: its header is damaged. It is opened %s, and the file "
                      "is left as it was.",
                      path.c_str(), claim, fact, openedAs);
}

// Reads the header and the end of the file but neither offsets nor records, so its cost does not
// grow with the project.
BlockFile::Description BlockFile::Peek(const fs::path& path)
{
    return ReadOutline(RandomAccessFile(path, RandomAccessFile::Mode::Read), path).description;
}

void BlockFile::SetKey(const std::optional<ScrambleKey>& key)
{
    // Read without the lock when blocks are read or encoded, so the key must be set before other
    // threads do either.
    m_key = key;
    const std::lock_guard lock(m_mutex);
    m_description.scrambled = key.has_value();
}

BlockFile::Description BlockFile::GetDescription() const
{
    const std::lock_guard lock(m_mutex);
    return m_description;
}

MainHeader BlockFile::GetHeader() const
{
    const std::lock_guard lock(m_mutex);
    return m_description.header;
}

bool BlockFile::HasRecords() const
{
    const std::lock_guard lock(m_mutex);
    return m_recordsEnd > k_firstRecord;
}

uint64_t BlockFile::GetOffset(int frame, int node) const
{
    const std::lock_guard lock(m_mutex);
    return m_index.GetOffset(frame, node);
}

bool BlockFile::LoadIndex(const fs::path& path)
{
    Outline outline = ReadOutline(m_file, path);
    // Stored before the index is known to be sound, because RebuildIndex takes the header from
    // here.
    m_description = outline.description;
    m_notices = std::move(outline.notices);
    if (outline.indexOffset == 0)
        return false;

    std::vector<uint64_t> offsets(outline.index.count);
    // 0 marks a block that was never written. Any other offset must lie between the file header
    // and the index: with an index at 136, the offsets 36 to 135 pass.
    const auto isMisplaced = [&](uint64_t at) { return at != 0 && (at < k_firstRecord || at >= outline.indexOffset); };
    if (!m_file.ReadAt(outline.indexOffset + sizeof(IndexHead), offsets.data(), offsets.size() * sizeof(uint64_t)) ||
        std::ranges::any_of(offsets, isMisplaced))
        return false;

    // What an interrupted writer left beyond the last frame must not show when that frame comes to exist.
    const auto counted = static_cast<size_t>(outline.index.nodesPerFrame * int64_t{m_description.header.frameCount});
    // With 9 nodes and 10 frames, 90 slots are counted. If the index has 99, the slots 90 to 98
    // are cleared below, and slot 90 tells whether the uncounted frame had been begun.
    m_holdsUncountedFrame = outline.index.nodesPerFrame > 0 && counted < offsets.size() && offsets[counted] != 0;
    std::fill(offsets.begin() + static_cast<ptrdiff_t>(counted), offsets.end(), 0);

    m_index = Index(outline.index.nodesPerFrame, std::move(offsets));
    // The records end where the index starts, so the next append replaces the index.
    m_recordsEnd = m_keptEnd = outline.indexOffset;
    m_committed = true;
    return true;
}

// Walks the records from the first one, each giving the position of the next by its size, and
// stops at the first that is not whole. It relies on the header that LoadIndex has stored.
void BlockFile::RebuildIndex()
{
    const MainHeader& header = m_description.header;
    const auto slots = static_cast<uint64_t>(GetNodeCount(header.pyramidHeight) * header.frameCount);
    // Checked before the index is allocated, as a damaged header could ask for any amount. The
    // 4194304 slots that are always believed take 32 MiB.
    if (slots > std::max(k_slotsAlwaysBelieved, m_file.GetSize()))
        throw std::runtime_error("Its header is damaged.");

    Index index;
    if (!header.IsFresh())
        index.Resize(k_treeK, header.frameCount, header.pyramidHeight);

    uint64_t recordsEnd = k_firstRecord;
    // A while loop, not a for loop with the record as its condition: g++ 12 ends the record's life before the step.
    uint64_t offset = k_firstRecord;
    while (const auto record = FindRecordAt(offset))
    {
        const uint64_t next = offset + record->GetRecordSize();
        // The frame count is raised last, so those beyond it belong to a time point that was never finished.
        if (record->frame < header.frameCount)
        {
            // A block may have been appended more than once. The later record lies further on in
            // the file and replaces the earlier one here.
            if (record->kind != RecordKind::RepeatedFrame)
                index.SetOffset(record->frame, record->node, offset);
            else
            {
                // Copies the offsets as they stand at this point of the scan, just as
                // RepeatPreviousFrame did when it wrote the record.
                for (int node = 0; node < index.GetNodesPerFrame(); ++node)
                    index.SetOffset(record->frame, node, index.GetOffset(record->frame - 1, node));
            }
            // Moves only for records of counted frames, so that those of an unfinished frame at
            // the end are cut off by the next write.
            recordsEnd = next;
        }
        offset = next;
    }

    const std::lock_guard lock(m_mutex);
    m_index = std::move(index);
    m_recordsEnd = m_keptEnd = recordsEnd;
    // LoadIndex may have read both before it came upon a misplaced offset.
    m_description.signature.clear();
    m_description.hash.clear();
    m_undo.clear();
    m_committed = false;
}

// Gives nothing instead of throwing, since the scan has to end somewhere. The size is checked
// before it is used to find the end tag, and a record whose writing was cut short lacks that tag,
// because AppendRecord writes it last.
std::optional<RecordHeader> BlockFile::FindRecordAt(uint64_t offset) const
{
    RecordHeader record;
    uint32_t endTag = 0;
    const bool isWhole =
        ReadAt(m_file, offset, record) && record.startTag == RecordHeader::k_startTag && record.HasValidSize() &&
        record.frame >= 0 && record.node >= 0 && record.node < GetNodeCount(m_description.header.pyramidHeight) &&
        ReadAt(m_file, offset + sizeof(record) + record.payloadSize, endTag) && endTag == RecordHeader::k_endTag;
    return isWhole ? std::optional(record) : std::nullopt;
}

RecordHeader BlockFile::ReadRecordHeader(uint64_t offset, int node) const
{
    const auto position = static_cast<unsigned long long>(offset);
    RecordHeader record;
    if (!ReadAt(m_file, offset, record) || record.startTag != RecordHeader::k_startTag)
        throw std::runtime_error(ZR::Format(
            "Attempt to read header from file at position %llu, but BlockStart marker not found.", position));
    if (!record.HasValidSize())
        throw std::runtime_error(
            ZR::Format("Attempt to read header from file at position %llu, but bad block size %d found.", position,
                       static_cast<int>(record.payloadSize)));

    // The frame is not compared: a repeated frame points at the records of an earlier one.
    if (record.node != node)
        throw std::runtime_error(ZR::Format("Failed to read block %d at %llu", node, position));
    return record;
}

// The payload must have room for the size in the record, which callers compare with their buffer
// beforehand.
void BlockFile::ReadPayload(uint64_t offset, const RecordHeader& record, void* payload) const
{
    uint32_t endTag = 0;
    if (!m_file.ReadAt(offset + sizeof(record), payload, record.payloadSize) ||
        !ReadAt(m_file, offset + sizeof(record) + record.payloadSize, endTag) || endTag != RecordHeader::k_endTag)
        ThrowDamagedBlock(offset);
    // Encode scrambles with the same call, so applying the key twice has to give back the original
    // bytes.
    if (m_key)
        m_key->Apply(payload, record.payloadSize);
}

Raster BlockFile::Read(int frame, int node) const
{
    // Header and offset are copied under the lock and the disk is read without it, so that a slow
    // read does not hold up other threads.
    const MainHeader header = GetHeader();
    const uint64_t offset = GetOffset(frame, node);
    // A block that was never written reads as an empty one and is no error.
    if (offset == 0)
        return Raster::ConstructEmpty(header.GetRasterType(), header.blockSize);

    const RecordHeader record = ReadRecordHeader(offset, node);
    const int blockBytes = static_cast<int>(header.GetBlockBytes());
    const int payloadSize = static_cast<int>(record.payloadSize);
    // For a block of 65536 bytes the bound is 65536 + 257 + 16 = 65809. Encode never stores a
    // longer LZ4 payload, so a larger size means damage, and the buffer below is large enough for
    // what passes.
    const int largestPayload = LZ4_compressBound(blockBytes);
    const bool isRaw = record.kind == RecordKind::Raw && payloadSize == blockBytes;
    if (!isRaw && (record.kind != RecordKind::Lz4 || payloadSize > largestPayload))
        ThrowDamagedBlock(offset);

    Raster block = Raster::ConstructUninitialized(header.GetRasterType(), header.blockSize);
    if (isRaw)
    {
        // Goes straight into the raster, without a buffer in between.
        ReadPayload(offset, record, block.GetData());
        return block;
    }

    const BufferPool::Lease packed = m_buffers.Acquire(largestPayload);
    ReadPayload(offset, record, packed.GetData());
    // LZ4 writes no more than blockBytes and returns a negative number for a malformed stream. A
    // smaller count means that the stream does not fill the block, which is treated as damage too.
    if (LZ4_decompress_safe(packed.GetData(), reinterpret_cast<char*>(block.GetData()), payloadSize, blockBytes) !=
        blockBytes)
        ThrowDamagedBlock(offset);
    return block;
}

// Unlike Read, this tells a block of another size, which speaks against the header, from a stream
// that cannot be decoded, which speaks against the record. A record with missing tags or a wrong
// node still throws.
BlockFile::Fit BlockFile::CheckFit(int frame, int node) const
{
    const uint64_t offset = GetOffset(frame, node);
    const RecordHeader record = ReadRecordHeader(offset, node);
    const size_t blockBytes = GetHeader().GetBlockBytes();
    if (record.kind == RecordKind::Raw)
        return record.payloadSize == blockBytes ? Fit::Fits : Fit::OtherSize;
    if (record.kind != RecordKind::Lz4)
        ThrowDamagedBlock(offset);

    // Told apart before anything of the block's size is allocated, which a damaged header may make huge.
    const auto payloadSize = static_cast<int>(record.payloadSize);
    const auto blockSize = static_cast<int>(blockBytes);
    // A payload of 100 bytes cannot stand for more than 255 * 101 = 25755 bytes, so if the header
    // asks for 65536, the answer is known without decoding.
    if (payloadSize > LZ4_compressBound(blockSize) || blockBytes > k_mostLz4Expansion * (record.payloadSize + 1))
        return Fit::OtherSize;

    const BufferPool::Lease packed = m_buffers.Acquire(payloadSize);
    ReadPayload(offset, record, packed.GetData());
    const BufferPool::Lease voxels = m_buffers.Acquire(blockSize);
    const int whole = LZ4_decompress_safe(packed.GetData(), voxels.GetData(), payloadSize, blockSize);
    if (whole == blockSize)
        return Fit::Fits;
    // A stream that ends early, or that still goes on where the header's block is full, is whole but of another size.
    const bool holdsMore = whole < 0 && LZ4_decompress_safe_partial(packed.GetData(), voxels.GetData(), payloadSize,
                                                                    blockSize, blockSize) == blockSize;
    // A positive count is smaller than the block here, since equality has already returned.
    return whole > 0 || holdsMore ? Fit::OtherSize : Fit::Undecodable;
}

RecordKind BlockFile::GetRecordKind(int frame, int node) const
{
    return ReadRecordHeader(GetOffset(frame, node), node).kind;
}

// Touches neither the file nor the index, so a block can be encoded before it is its turn to be
// appended.
BlockFile::EncodedBlock BlockFile::Encode(const Raster& block) const
{
    const std::span<const char> voxels = BytesOf(block);
    const int size = static_cast<int>(voxels.size());

    // Given room for the worst case, LZ4 takes its faster path, without output checks.
    const int capacity = LZ4_compressBound(size);
    BufferPool::Lease buffer = m_buffers.Acquire(capacity);
    const int packedSize = LZ4_compress_default(voxels.data(), buffer.GetData(), size, capacity);
    // A block that does not get smaller is stored raw, which also covers a failure of LZ4.
    if (packedSize <= 0 || packedSize >= size)
        return EncodeRaw(block);

    if (m_key)
        m_key->Apply(buffer.GetData(), packedSize);
    // The payload is a view into the buffer, which therefore travels with it. Braced initialisers
    // are evaluated from left to right, so the view is taken before the buffer is moved.
    return {RecordKind::Lz4, {buffer.GetData(), static_cast<size_t>(packedSize)}, {}, std::move(buffer)};
}

BlockFile::EncodedBlock BlockFile::EncodeRaw(const Raster& block) const
{
    const std::span<const char> voxels = BytesOf(block);
    if (!m_key)
        return {RecordKind::Raw, voxels, block, {}};

    // Scrambling works in place, so it needs a copy, or it would change the caller's voxels.
    // Without a key the raster's own memory serves as the payload.
    BufferPool::Lease buffer = m_buffers.Acquire(voxels.size());
    std::memcpy(buffer.GetData(), voxels.data(), voxels.size());
    m_key->Apply(buffer.GetData(), voxels.size());
    return {RecordKind::Raw, {buffer.GetData(), voxels.size()}, {}, std::move(buffer)};
}

void BlockFile::Append(int frame, int node, const EncodedBlock& block)
{
    // Has to come first, since the number of nodes that the check below compares with is known
    // only once the index has a size.
    GrowIndex(frame);
    if (frame < 0 || node < 0 || node >= m_index.GetNodesPerFrame())
        throw std::out_of_range("Out of index.");
    // The record is written before the index points at it, so a failed write leaves the index
    // unchanged. Appending a block again adds a second record, and the first stays in the file
    // unused.
    Point(frame, node, AppendRecord({.frame = frame, .node = node, .kind = block.kind}, block.payload));
}

void BlockFile::RepeatPreviousFrame(int frame)
{
    if (frame < 1)
        throw std::out_of_range("Out of index.");
    GrowIndex(frame);

    constexpr char k_payload[] = {0};
    // The record's kind and frame tell RebuildIndex all that it needs, and the single byte of
    // payload is never looked at.
    AppendRecord({.frame = frame, .kind = RecordKind::RepeatedFrame}, k_payload);
    for (int node = 0; node < m_index.GetNodesPerFrame(); ++node)
    {
        const uint64_t offset = m_index.GetOffset(frame - 1, node);
        if (offset == 0)
            Print(LogWarning,
                  "Out of order block processing: tried to get offset of block at path %d, but it was zero.", node);
        // The frame gets the offsets of the one before it and no voxels of its own. An offset of 0
        // is passed on as well, so that block reads as empty in both frames.
        Point(frame, node, offset);
    }
}

// Replaces the voxels within an existing record, which works only for raw ones, whose size does
// not depend on the content. Repeated frames that share the record change with it. Tags and index
// stay as they are, so no Commit is needed.
void BlockFile::Overwrite(int frame, int node, const Raster& block)
{
    const uint64_t offset = m_index.GetOffset(frame, node);
    const RecordHeader record = ReadRecordHeader(offset, node);
    const EncodedBlock encoded = EncodeRaw(block);
    if (record.kind != RecordKind::Raw || record.payloadSize != encoded.payload.size())
        ThrowDamagedBlock(offset);
    m_file.WriteAt(offset + sizeof(record), encoded.payload.data(), encoded.payload.size());
    m_file.Sync();
}

void BlockFile::GrowIndex(int frame)
{
    const std::lock_guard lock(m_mutex);
    // Widened before 1 is added, so that the largest frame number does not overflow an int.
    m_index.Resize(k_treeK, int64_t{frame} + 1, m_description.header.pyramidHeight);
}

/// Also removes whatever a failed write has left, which a scan would otherwise stumble over.
void BlockFile::CutOffIndex()
{
    m_committed = false;
    // Only the first append after a commit normally finds something to cut. From then until the
    // next Commit the file has no index, and opening it would rebuild one from the records.
    if (m_file.GetSize() != m_recordsEnd)
        m_file.Truncate(m_recordsEnd);
}

uint64_t BlockFile::AppendRecord(RecordHeader record, std::span<const char> payload)
{
    CutOffIndex();
    const uint64_t offset = m_recordsEnd;
    record.payloadSize = static_cast<uint32_t>(payload.size());
    m_file.WriteAt(offset, &record, sizeof(record));
    m_file.WriteAt(offset + sizeof(record), payload.data(), payload.size());
    // Written last, as the sign that the record is whole.
    m_file.WriteAt(offset + sizeof(record) + payload.size(), &RecordHeader::k_endTag, sizeof(RecordHeader::k_endTag));

    const std::lock_guard lock(m_mutex);
    // Reached only if the three writes succeeded. After a failure the end stays where it was, and
    // the next write cuts off the remains.
    m_recordsEnd += record.GetRecordSize();
    return offset;
}

void BlockFile::Point(int frame, int node, uint64_t offset)
{
    // Keeps the former offset, which RollBack needs, before it is replaced.
    m_undo.push_back({frame, node, m_index.GetOffset(frame, node)});
    const std::lock_guard lock(m_mutex);
    m_index.SetOffset(frame, node, offset);
}

// Makes the present state the one that RollBack returns to, and writes nothing itself.
void BlockFile::KeepAppended()
{
    m_undo.clear();
    m_keptEnd = m_recordsEnd;
}

void BlockFile::RollBack()
{
    const std::lock_guard lock(m_mutex);
    // Goes backwards because a block may have been pointed at twice. If its offset went from 0 to
    // 136 to 300, the list holds 0 and 136, and only in reverse order does it end at 0 again. The
    // records themselves stay in the file until the next write cuts them off.
    for (const Undo& undo : m_undo | std::views::reverse)
        m_index.SetOffset(undo.frame, undo.node, undo.offset);
    m_undo.clear();
    m_recordsEnd = m_keptEnd;
}

void BlockFile::Commit(const Description& description)
{
    if (!description.header.IsFresh())
    {
        const std::lock_guard lock(m_mutex);
        // Gives every frame in the header its slots, even if none of its blocks was written, as
        // ConfirmIndexFitsHeader demands when the file is opened.
        m_index.Resize(k_treeK, description.header.frameCount, description.header.pyramidHeight);
    }

    // Neither index nor frame count may reach the disk before the records they vouch for.
    if (!m_committed && HasRecords())
        m_file.Sync();
    // If the index reaches the disk but the header does not, the old frame count still holds, and
    // LoadIndex clears the slots beyond it.
    WriteIndex(description);
    WriteHeaders(description);
    m_file.Sync();

    // Set again here because WriteIndex clears it through CutOffIndex. If a write throws, this
    // line is not reached, and the next Commit syncs the records once more.
    m_committed = true;
    KeepAppended();
    const std::lock_guard lock(m_mutex);
    // Replaced last, so after a failure readers still see the former description.
    m_description = description;
}

void BlockFile::WriteIndex(const Description& description)
{
    const std::span<const uint64_t> offsets = m_index.GetOffsets();
    const auto count = static_cast<int32_t>(offsets.size());
    const IndexHead head{count, m_index.GetNodesPerFrame(), count};
    const IndexFoot foot{m_recordsEnd, k_indexTag};
    // Foot, signature and hash, in the order in which FindIndex takes them apart.
    const std::string tail =
        std::string(reinterpret_cast<const char*>(&foot), sizeof(foot)) + description.signature + description.hash;

    // Without the cut, a new index shorter than the old one would leave old bytes at the end of
    // the file, which is where FindIndex looks for the foot.
    CutOffIndex();
    m_file.WriteAt(m_recordsEnd, &head, sizeof(head));
    m_file.WriteAt(m_recordsEnd + sizeof(head), offsets.data(), offsets.size_bytes());
    m_file.WriteAt(m_recordsEnd + sizeof(head) + offsets.size_bytes(), tail.data(), tail.size());
}

void BlockFile::WriteHeaders(const Description& description)
{
    FileHeader header{.main = description.header};
    // Signed and Hashed follow from the same strings that WriteIndex puts behind the foot, so
    // flags and trailer agree.
    header.flags = (description.signature.empty() ? 0 : Signed) | (description.scrambled ? Scrambled : 0) |
                   (description.hash.empty() ? 0 : Hashed) | (description.unfinished ? Unfinished : 0);
    m_file.WriteAt(0, &header, sizeof(header));
}
} // namespace ProjectIO
