#include "projectfileio/kinds/standardproject.h"

#include "projectfileio/database/database.h"
#include "projectfileio/projectkeys.h"
#include "projectfileio/timestamp.h"
#include "taskmanager/serialtaskqueue.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <fstream>
#include <new>
#include <stdexcept>
#include <system_error>

namespace ProjectIO
{
namespace
{
using Mode = Platform::RandomAccessFile::Mode;

constexpr const char* k_unfinished = "Its conversion is unfinished. Convert it again.";
constexpr std::string_view k_logStart = "Starting log.\n";

/// Whether a conversion may append to the log at `path`: one that is not there yet, or a project's log, which the
/// projects of a folder share. Any other file of that name is the user's own, and is left alone.
bool IsProjectLog(const boost::filesystem::path& path)
{
    boost::system::error_code error;
    if (!boost::filesystem::exists(boost::filesystem::symlink_status(path, error)))
        return true;
    std::ifstream file(path.string(), std::ios::binary);
    std::string start(k_logStart.size(), '\0');
    return file.read(start.data(), static_cast<std::streamsize>(start.size())) && start == k_logStart;
}

Digest DigestOf(const Raster& block) { return ComputeDigest(block.GetData(), block.GetDataSize()); }

/// A finished file always has the root of its last frame, and that is among the last records written. So a file that
/// has lost both its index and that root is cut short, and one whose sound index lacks it has a header that counts
/// frames it never held. A frame beyond the count is what a writer left unfinished, or what a damaged count hides: it
/// is said, except where a finished conversion's hash rules out that the file holds no frame at all.
void ConfirmFrames(const BlockFile& file, const fs::path& path, std::vector<std::string>& notices)
{
    const int frameCount = file.GetHeader().frameCount;
    if (frameCount != 0 && file.GetOffset(frameCount - 1, 0) == 0)
        throw std::runtime_error(file.IsCommitted() ? BlockFile::k_headerDoesNotFit
                                                    : "Its file is cut short, so some of its blocks are lost.");
    if (!file.HoldsUncountedFrame())
        return;
    if (frameCount == 0 && !file.GetDescription().hash.empty())
        throw std::runtime_error(BlockFile::k_headerDoesNotFit);
    notices.push_back(ZR::Format("%s holds frame %d beyond those that its header counts, and it is not shown: its "
                                 "header is damaged, or that frame was never finished.",
                                 path.c_str(), frameCount));
}

/// A header whose geometry is damaged would open to blocks that all fail to read, so the root of the first frame must
/// read as the header describes it. What keeps it from being read otherwise is said in its own words: the system's
/// for a file that cannot be read, and a root that is damaged or scrambled with another key is not the header's fault.
void ConfirmHeader(const BlockFile& file)
{
    if (file.GetHeader().frameCount == 0 || file.GetOffset(0, 0) == 0)
        return;

    BlockFile::Fit fit = BlockFile::Fit::Fits;
    try
    {
        fit = file.CheckFit(0, 0);
    }
    catch (const std::system_error&)
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        throw std::runtime_error("There is not enough memory here to read its blocks.");
    }
    catch (const std::exception& error)
    {
        throw std::runtime_error(std::string("Its first block is damaged: ") + error.what());
    }

    if (fit == BlockFile::Fit::OtherSize)
        throw std::runtime_error(BlockFile::k_headerDoesNotFit);
    if (fit == BlockFile::Fit::Undecodable)
        throw std::runtime_error(file.GetKey() ? "Its blocks do not unscramble with the key given, or they are damaged."
                                               : "Its first block is damaged: it does not decompress.");
}

/// A file that the opening believes, with the key of its blocks and what the user is to be told of it.
struct TrustedFile
{
    std::shared_ptr<BlockFile> file;
    std::optional<ScrambleKey> key;
    std::vector<std::string> notices;
};

/// Whether the first block is compressed, and decompresses to a block of the header's size once unscrambled with the
/// key. A raw block would fit whatever the key.
bool IsFirstBlockReadableWith(BlockFile& file, const std::optional<ScrambleKey>& key)
{
    if (file.GetHeader().frameCount == 0 || file.GetOffset(0, 0) == 0)
        return false;
    file.SetKey(key);
    try
    {
        return file.GetRecordKind(0, 0) == RecordKind::Lz4 && file.CheckFit(0, 0) == BlockFile::Fit::Fits;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

/// The key of the blocks: `key`, or else the key file's, where the header says they are scrambled. The flag is a single
/// bit, so where the first block reads only the other way, that way is taken, and said.
std::optional<ScrambleKey> ChooseKey(BlockFile& file, const fs::path& path, const std::optional<ScrambleKey>& key,
                                     std::vector<std::string>& notices)
{
    const bool isFlagged = file.GetDescription().scrambled;
    const std::optional<ScrambleKey> scrambling = key ? key : ScrambleKey::FromKeyFile();
    const auto isReadableClear = [&] { return IsFirstBlockReadableWith(file, std::nullopt); };
    const bool isScrambled =
        isFlagged ? !isReadableClear() : scrambling && !isReadableClear() && IsFirstBlockReadableWith(file, scrambling);
    if (isScrambled != isFlagged)
        notices.push_back(
            BlockFile::DescribeDamagedFlag(path, isFlagged ? "its blocks are scrambled" : "its blocks are clear",
                                           isScrambled ? "they are scrambled" : "they are clear"));

    if (!isScrambled)
        return std::nullopt;
    if (!scrambling)
        throw std::runtime_error("Can not decrypt zip file! There is no valid encryptionKey.txt.");
    return scrambling;
}

/// Without `key`, a scrambled file's blocks are unscrambled with the key file.
TrustedFile ReadTrusted(const fs::path& path, Mode mode, const std::optional<ScrambleKey>& key)
{
    TrustedFile trusted{std::make_shared<BlockFile>(path, mode), std::nullopt, {}};
    BlockFile& file = *trusted.file;
    if (file.GetDescription().unfinished)
        throw std::runtime_error(k_unfinished);

    trusted.notices = file.GetNotices();
    ConfirmFrames(file, path, trusted.notices);
    trusted.key = ChooseKey(file, path, key, trusted.notices);
    file.SetKey(trusted.key);
    return trusted;
}

/// Copies every block, keeping repeated frames as repetitions.
void CopyBlocks(const BlockFile& source, BlockFile& target)
{
    const MainHeader header = source.GetHeader();
    for (int frame = 0; frame < header.frameCount; ++frame)
    {
        const uint64_t root = source.GetOffset(frame, 0);
        const bool repeats = root != 0 && root == source.GetOffset(frame - 1, 0);
        if (repeats)
            target.RepeatPreviousFrame(frame);

        for (auto node = static_cast<int>(GetNodeCount(header.pyramidHeight)); node-- > 0;)
        {
            const uint64_t offset = source.GetOffset(frame, node);
            if (offset != 0 && !(repeats && offset == source.GetOffset(frame - 1, node)))
                target.Append(frame, node, target.Encode(source.Read(frame, node)));
        }
    }
}
} // namespace

StandardProject::~StandardProject()
{
    StopWorkers();
    Flush();
}

bool StandardProject::Create(const fs::path& path)
{
    bool ownsFiles = false;
    const bool created = TryToOpen(path, [&] {
        if (const std::vector<fs::path> existing = m_paths.ListExisting(); !existing.empty())
            throw std::runtime_error("A project of that name exists already (" + existing.front().string() + ").");

        m_file = std::make_shared<BlockFile>(path, BlockFile::Description{});
        ownsFiles = true;
        OpenDatabase(true);
        if (!m_db.PutString(Keys::k_creationTime, FormatTimestamp()) || !m_db.GetDatabase().SaveSnapshot())
            throw std::runtime_error("Its database can not be written.");
    });

    if (!created && ownsFiles)
    {
        m_file.store(nullptr);
        boost::system::error_code ignored;
        for (const fs::path& file : m_paths.ListExisting())
            fs::remove_all(file, ignored);
    }
    return created;
}

bool StandardProject::Open(const fs::path& path, const std::optional<ScrambleKey>& key)
{
    return TryToOpen(path, [&] {
        // Whatever refuses the file is found before the database is opened, which would save it and remove its working
        // copy on closing, and would set aside as damaged a snapshot that is scrambled where the header says it is not.
        // A key that does not fit is left to the snapshot, which says so in the words that hosts know.
        const TrustedFile trial = ReadTrusted(path, Mode::Read, key);
        if (!trial.key)
            ConfirmHeader(*trial.file);
        m_key = trial.key;

        // The database's lock keeps other processes from the voxels too, so the file is read again under it.
        OpenDatabase(false);
        const TrustedFile trusted = ReadTrusted(path, Mode::Update, key);
        ConfirmHeader(*trusted.file);
        m_key = trusted.key;
        for (const std::string& notice : trusted.notices)
            AddNotice(notice);
        m_file = trusted.file;
    });
}

bool StandardProject::OpenHeadersOnly(const fs::path& path)
{
    return TryToOpen(path, [&] {
        m_peeked = BlockFile::Peek(path);
        if (m_peeked.unfinished)
            throw std::runtime_error("Its conversion is unfinished.");
    });
}

BlockFile::Description StandardProject::GetDescription() const
{
    const std::shared_ptr<BlockFile> file = m_file;
    return file ? file->GetDescription() : m_peeked;
}

MainHeader StandardProject::GetHeader() const
{
    const std::shared_ptr<BlockFile> file = m_file;
    return file ? file->GetHeader() : m_peeked.header;
}

std::string StandardProject::GetProjectHash()
{
    std::string hash = GetDescription().hash;
    hash.resize(k_hashBlockSize, '\0');
    return hash;
}

Raster StandardProject::ReadBlock(BlockKey key)
{
    {
        const std::lock_guard lock(m_queueMutex);
        if (const auto queued = m_queued.find(key); queued != m_queued.end())
            return queued->second->block;
    }
    const std::shared_ptr<BlockFile> file = m_file;
    if (!file)
        throw std::runtime_error("Only the project's headers have been opened.");
    return file->Read(key.frame, key.node);
}

bool StandardProject::TryToWrite(const std::function<void(BlockFile&)>& write)
{
    try
    {
        const std::lock_guard lock(m_writeMutex);
        const std::shared_ptr<BlockFile> file = m_file;
        if (file && m_status != PS_INVALID)
        {
            write(*file);
            return true;
        }
    }
    catch (const std::exception& error)
    {
        return Fail(error.what());
    }

    // Whatever made the project invalid is the more useful message.
    return GetLastError().empty() && Fail("The project is not open for writing.");
}

bool StandardProject::SetHeader(const MainHeader& header, bool converting)
{
    Wait();
    return TryToWrite([&](BlockFile& file) {
        if (file.HasRecords() || IsSigned())
            throw std::runtime_error("The project already holds blocks, so its geometry can not change.");
        if (!header.IsValid())
            throw std::runtime_error("A project can not have this data type, block size or number of blocks.");

        file.Commit({.header = header, .unfinished = converting, .signature = {}, .hash = {}});
        m_status = converting ? PS_CONVERTING : PS_VALID;
        m_cache->InvalidateAll();
    });
}

void StandardProject::Init(DataType dataType, Channels channels, glm::ivec3 blockSize, int frameCount,
                           int pyramidHeight)
{
    if (!SetHeader({blockSize, frameCount, pyramidHeight, channels, dataType}, true))
        return;
    m_hasLog = IsProjectLog(m_paths.log);
    AppendToLog(std::string(k_logStart));
}

bool StandardProject::DefineGeometry(DataType dataType, Channels channels, const Geometry& geometry)
{
    return SetHeader({geometry.blockSize, 0, geometry.pyramidHeight, channels, dataType}, false);
}

bool StandardProject::CanStore(const Raster& block, BlockKey key)
{
    if (m_status == PS_INVALID || !m_file.load())
        return GetLastError().empty() && Fail("The project is not open for writing.");

    const BlockFile::Description description = GetDescription();
    const int64_t nodeCount = GetNodeCount(description.header.pyramidHeight);
    if (!description.signature.empty())
        return Fail("A signed project can not be changed.");
    if (!description.header.Describes(block))
        return Fail("The block does not have the project's block size and data type.");
    if (key.frame < 0 || key.node < 0 || key.node >= nodeCount || key.frame >= Index::k_maxTableSize / nodeCount)
        return Fail("Out of index.");
    return true;
}

StandardProject::PreparedBlock StandardProject::Prepare(const Raster& block) const
{
    const std::shared_ptr<BlockFile> file = m_file;
    return {file, file->Encode(block), m_status == PS_CONVERTING ? std::optional(DigestOf(block)) : std::nullopt};
}

void StandardProject::Store(BlockFile& file, BlockKey key, const PreparedBlock& prepared)
{
    if (IsSigned())
        throw std::runtime_error("A signed project can not be changed.");
    file.Append(key.frame, key.node, prepared.encoded);
    if (prepared.digest)
        m_digests[key] = *prepared.digest;
}

bool StandardProject::WriteBlock(const Raster& block, int path, int timePoint)
{
    const BlockKey key{timePoint, path};
    if (!CanStore(block, key))
        return false;

    const PreparedBlock prepared = Prepare(block);
    const bool written = TryToWrite([&](BlockFile& file) {
        Store(file, key, prepared);
        const std::lock_guard lock(m_queueMutex);
        m_queued.erase(key);
        m_cache->Invalidate(key);
    });
    if (!written)
        m_writesWereLost = true;
    return written;
}

bool StandardProject::AddBlock(Raster block, int path, int timePoint, MemoryReservation reservation, bool keepInCache)
{
    const BlockKey key{timePoint, path};
    if (!CanStore(block, key))
        return false;
    if (timePoint >= GetFrameCount())
        return Fail("Out of index.");

    const auto queued = std::make_shared<QueuedBlock>(QueuedBlock{block, reservation});
    {
        const std::lock_guard lock(m_queueMutex);
        m_queued[key] = queued;
        m_cache->Invalidate(key);
        if (keepInCache)
            KeepInCache(key, block, m_cache->GetTicket());
    }
    Submit([this, key, queued](SerialTaskQueue& writer) { WriteQueued(key, queued, writer); });
    return true;
}

void StandardProject::WriteQueued(BlockKey key, const std::shared_ptr<QueuedBlock>& queued, SerialTaskQueue& writer)
{
    const auto finish = [this, key, queued](bool written) {
        const std::lock_guard lock(m_queueMutex);
        if (IsNewest(key, *queued))
            m_queued.erase(key);
        if (written)
            return;
        m_writesWereLost = true;
        m_cache->Invalidate(key);
    };

    try
    {
        writer.Push([this, key, queued, finish, prepared = std::make_shared<PreparedBlock>(Prepare(queued->block))] {
            finish(TryToWrite([&](BlockFile& file) {
                // Workers finish in any order, and an older version of the block must not win.
                if (const std::lock_guard lock(m_queueMutex); !IsNewest(key, *queued))
                    return;
                Store(file, key, *prepared);
                file.KeepAppended();
            }));
        });
    }
    catch (const std::bad_alloc&)
    {
        finish(Fail("There is not enough memory to compress a block."));
    }
}

bool StandardProject::IsNewest(BlockKey key, const QueuedBlock& queued) const
{
    const auto newest = m_queued.find(key);
    return newest != m_queued.end() && newest->second.get() == &queued;
}

void StandardProject::ThrowIfWritesWereLost()
{
    if (m_writesWereLost.exchange(false))
        throw std::runtime_error(GetLastError());
}

void StandardProject::EnsureLastRoot(BlockFile& file, int frameCount)
{
    const BlockKey root{frameCount - 1, 0};
    if (frameCount > 0 && file.GetOffset(root.frame, root.node) == 0)
        Store(file, root, Prepare(file.Read(root.frame, root.node)));
}

bool StandardProject::CommitFrames(int frameCount)
{
    Wait();
    return TryToWrite([&](BlockFile& file) {
        ThrowIfWritesWereLost();
        BlockFile::Description description = file.GetDescription();
        MainHeader& header = description.header;
        if (frameCount > header.frameCount)
        {
            header.frameCount = frameCount;
            if (IsSigned() || !header.IsValid())
                throw std::runtime_error("The project can not take that many frames.");
            EnsureLastRoot(file, frameCount);
        }
        file.Commit(description);
        file.Trim();
    });
}

bool StandardProject::RepeatPreviousFrame(int timePoint)
{
    Wait();
    const bool repeated = TryToWrite([&](BlockFile& file) {
        if (m_status != PS_VALID || IsSigned() || timePoint > file.GetHeader().frameCount)
            throw std::runtime_error("The project has no finished frame to repeat there.");
        file.RepeatPreviousFrame(timePoint);
        m_cache->InvalidateAll();
    });
    return repeated && CommitFrames(timePoint + 1);
}

void StandardProject::FinalizeConversion()
{
    if (m_status != PS_CONVERTING)
        return CachedProject::FinalizeConversion();

    Wait();
    const bool finished = TryToWrite([&](BlockFile& file) {
        ThrowIfWritesWereLost();
        if (!m_db.GetDatabase().SaveSnapshot())
            throw std::runtime_error("Can not write " + m_paths.snapshot.string());

        BlockFile::Description description = file.GetDescription();
        EnsureLastRoot(file, description.header.frameCount);
        description.unfinished = false;
        description.hash = ToHashBlock(ComputeProjectDigest(description.header, [&](int frame, int node) {
            const auto digest = m_digests.find({frame, node});
            return digest == m_digests.end() ? Digest{} : digest->second;
        }));
        file.Commit(description);
        file.Trim();
        m_digests.clear();
    });
    m_status = finished ? PS_VALID : PS_INVALID;
}

void StandardProject::AbortWriting()
{
    Wait();
    if (m_status == PS_CONVERTING)
        m_status = PS_INVALID;
    if (m_status != PS_VALID)
        return;

    TryToWrite([&](BlockFile& file) {
        file.RollBack();
        m_cache->InvalidateAll();
        m_writesWereLost = false;
    });
    Flush();
}

void StandardProject::CreateIndex()
{
    Wait();
    TryToWrite([&](BlockFile& file) {
        file.RebuildIndex();
        m_cache->InvalidateAll();
    });
}

void StandardProject::Flush()
{
    if (m_status == PS_INVALID || !m_file.load())
        return;
    TryToWrite([](BlockFile& file) {
        if (!file.IsCommitted())
            file.Commit(file.GetDescription());
        file.Trim();
    });
}

void StandardProject::Terminate()
{
    CachedProject::Terminate();
    Flush();
}

void StandardProject::FreeBlock()
{
    CachedProject::FreeBlock();
    AppendToLog(FormatTimestamp() + " A block was deleted. MemoryInUse: " + std::to_string(GetCacheSize()) + "\n");
}

void StandardProject::AppendToLog(const std::string& text)
{
    if (m_hasLog)
        std::ofstream(m_paths.log.string(), std::ios::app) << text;
}

bool StandardProject::AcceptsKey(const ScrambleKey& key) const
{
    const std::shared_ptr<BlockFile> file = m_file;
    return !file || !file->GetKey() || file->GetKey() == key;
}

std::optional<Digest> StandardProject::GetOrCreateDigest()
{
    Wait();
    std::optional<Digest> digest;
    const bool isStored = TryToWrite([&](BlockFile& file) {
        BlockFile::Description description = file.GetDescription();
        digest = FromHashBlock(description.hash);
        if (digest)
            return;
        digest = ComputeProjectDigest(description.header, [&](int frame, int node) {
            return file.GetOffset(frame, node) == 0 ? Digest{} : DigestOf(file.Read(frame, node));
        });
        description.hash = ToHashBlock(*digest);
        file.Commit(description);
    });
    return isStored ? digest : std::nullopt;
}

bool StandardProject::StoreSignature(const std::string& signature)
{
    Wait();
    return TryToWrite([&](BlockFile& file) {
        BlockFile::Description description = file.GetDescription();
        description.signature = signature;
        file.Commit(description);
    });
}

bool StandardProject::Scramble(const ScrambleKey& key, const std::string& signature)
{
    Wait();
    return TryToWrite([&](BlockFile& clear) {
        BlockFile::Description description = clear.GetDescription();
        if (description.scrambled)
            throw std::runtime_error("The project is scrambled already.");
        description.scrambled = true;
        description.signature = signature;

        const fs::path temporary = ProjectPaths::Temporary(m_paths.voxels);
        fs::remove(temporary);
        ZR::FileReplacement replacement(m_paths.voxels, temporary);
        const auto scrambled = std::make_shared<BlockFile>(temporary, description);
        scrambled->SetKey(key);
        CopyBlocks(clear, *scrambled);
        scrambled->Commit(description);

        // The snapshot goes first: after a crash in between, the clear voxels still open with the working copy.
        if (!m_db.GetDatabase().ChangeKey(key) || !replacement.Commit())
        {
            m_db.GetDatabase().ChangeKey(std::nullopt);
            throw std::runtime_error("Can not write " + m_paths.voxels.string());
        }
        m_key = key;
        m_file = scrambled;
    });
}
} // namespace ProjectIO
