#include "zrframework/zrleveldb/foldercheck.h"

#include "zrframework/zrleveldb/folderentries.h"
#include "zrframework/zrleveldb/logcheck.h"

#include <boost/filesystem/operations.hpp>
#include <leveldb/comparator.h>
#include <leveldb/env.h>
#include <leveldb/iterator.h>
#include <leveldb/table.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace ZR
{
namespace
{
namespace fs = boost::filesystem;
using leveldb::Status;
using LevelDBFolder::CheckEntryFor;
using LevelDBFolder::Entry;
using LevelDBFolder::LookAt;
using LevelDBFolder::Use;

constexpr std::string_view k_current = "CURRENT";
constexpr std::string_view k_lock = "LOCK";
constexpr std::string_view k_infoLog = "LOG";
constexpr std::string_view k_oldInfoLog = "LOG.old";
constexpr std::string_view k_manifestPrefix = "MANIFEST-";
constexpr uint64_t k_levels = 7;
/// An internal key ends in 8 bytes: its sequence number shifted left by 8, or'ed with its type.
constexpr size_t k_keyTrailerSize = 8;
constexpr uint8_t k_highestKeyType = 1;
/// A table ends in a footer of this size; a shorter one was never finished and holds nothing.
constexpr uint64_t k_tableFooterSize = 48;
/// Each block of a table is followed by its compression type (1 byte) and checksum (4 bytes).
constexpr uint64_t k_blockTrailerSize = 5;
/// A footer places the metaindex block and the index block, each by its offset and size.
constexpr int k_footerBlocks = 2;
/// A write batch starts with its first sequence number (8 bytes) and its count of changes (4 bytes).
constexpr size_t k_batchHeaderSize = 12;

/// The fields of a MANIFEST record, a version edit.
enum class EditTag : uint64_t
{
    Comparator = 1,
    LogNumber = 2,
    NextFileNumber = 3,
    LastSequence = 4,
    CompactPointer = 5,
    DeletedFile = 6,
    NewFile = 7,
    PrevLogNumber = 9
};

/// The kinds of change in a write batch.
enum class BatchTag : uint8_t
{
    Deletion = 0,
    Value = 1
};

Status Damage(const std::string& what, const std::string& file = {}) { return Status::Corruption(what, file); }

/// A bounded reader of LevelDB's varints, fixed-size integers and length-prefixed bytes.
class Decoder
{
public:
    explicit Decoder(std::string_view bytes) : m_bytes(bytes) {}

    bool AtEnd() const { return m_bytes.empty(); }

    std::optional<uint64_t> Varint()
    {
        uint64_t value = 0;
        for (int shift = 0; shift < 64 && !m_bytes.empty(); shift += 7)
        {
            const auto byte = static_cast<uint8_t>(m_bytes.front());
            m_bytes.remove_prefix(1);
            value |= uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
        return std::nullopt;
    }

    std::optional<std::string_view> Bytes()
    {
        const std::optional<uint64_t> size = Varint();
        if (!size || *size > m_bytes.size())
            return std::nullopt;
        const std::string_view bytes = m_bytes.substr(0, *size);
        m_bytes.remove_prefix(*size);
        return bytes;
    }

    std::optional<uint64_t> Fixed(size_t size)
    {
        if (size > m_bytes.size())
            return std::nullopt;
        uint64_t value = 0;
        for (size_t at = 0; at < size; ++at)
            value |= uint64_t(static_cast<uint8_t>(m_bytes[at])) << (8 * at);
        m_bytes.remove_prefix(size);
        return value;
    }

private:
    std::string_view m_bytes;
};

std::optional<uint64_t> ParseNumber(std::string_view digits)
{
    uint64_t number = 0;
    const char* end = digits.data() + digits.size();
    const auto [parsed, error] = std::from_chars(digits.data(), end, number);
    return !digits.empty() && error == std::errc() && parsed == end ? std::optional(number) : std::nullopt;
}

/// The kinds of file that LevelDB writes in its folder.
enum class FileKind
{
    Current,
    Lock,
    InfoLog,
    Manifest,
    Log,
    Table,
    /// CURRENT's next contents, before they are renamed to CURRENT.
    Temporary
};

struct FileName
{
    FileKind kind;
    uint64_t number = 0;
};

/// Nothing for a name under which LevelDB never writes.
std::optional<FileName> ParseFileName(const std::string& name)
{
    if (name == k_current)
        return FileName{FileKind::Current};
    if (name == k_lock)
        return FileName{FileKind::Lock};
    if (name == k_infoLog || name == k_oldInfoLog)
        return FileName{FileKind::InfoLog};
    if (name.starts_with(k_manifestPrefix))
    {
        const std::optional<uint64_t> number = ParseNumber(std::string_view(name).substr(k_manifestPrefix.size()));
        return number ? std::optional(FileName{FileKind::Manifest, *number}) : std::nullopt;
    }
    const fs::path path(name);
    const std::optional<uint64_t> number = ParseNumber(path.stem().string());
    const std::string extension = path.extension().string();
    const std::optional<FileKind> kind = extension == ".log"                          ? std::optional(FileKind::Log)
                                         : extension == ".ldb" || extension == ".sst" ? std::optional(FileKind::Table)
                                         : extension == ".dbtmp" ? std::optional(FileKind::Temporary)
                                                                 : std::nullopt;
    return number && kind ? std::optional(FileName{*kind, *number}) : std::nullopt;
}

/// The files of the folder that LevelDB reads, by the numbers in their names.
struct Listing
{
    bool hasCurrent = false;
    std::map<uint64_t, std::string> tables;
    std::map<uint64_t, std::string> logs;
    std::map<uint64_t, std::string> manifests;
    /// Every name in the folder.
    std::vector<std::string> names;

    void Add(const std::string& name)
    {
        names.push_back(name);
        const std::optional<FileName> file = ParseFileName(name);
        if (!file)
            return;
        hasCurrent = hasCurrent || file->kind == FileKind::Current;
        std::map<uint64_t, std::string>* numbered = file->kind == FileKind::Manifest ? &manifests
                                                    : file->kind == FileKind::Log    ? &logs
                                                    : file->kind == FileKind::Table  ? &tables
                                                                                     : nullptr;
        if (numbered)
            numbered->emplace(file->number, name);
    }
};

/// A table as the MANIFEST lists it: LevelDB looks for a key only in the tables whose range holds it.
struct ListedTable
{
    uint64_t size = 0;
    std::string smallest;
    std::string largest;
};

/// The state that the MANIFEST's edits add up to.
struct LiveVersion
{
    std::optional<uint64_t> log;
    uint64_t previousLog = 0;
    std::optional<uint64_t> nextFile;
    std::optional<uint64_t> lastSequence;
    std::optional<std::string> comparator;
    std::map<uint64_t, ListedTable> tables;

    /// LevelDB replays the logs from the live one on, and the one before it where a compaction was recorded.
    bool IsLiveLog(uint64_t number) const { return number >= *log || (previousLog != 0 && number == previousLog); }

    bool Apply(std::string_view record)
    {
        Decoder edit(record);
        while (!edit.AtEnd())
            if (!ApplyField(edit))
                return false;
        return true;
    }

private:
    static bool IsLevel(std::optional<uint64_t> level) { return level && *level < k_levels; }

    bool ApplyField(Decoder& edit)
    {
        const std::optional<uint64_t> tag = edit.Varint();
        if (!tag)
            return false;
        switch (EditTag(*tag))
        {
        case EditTag::Comparator:
            if (const std::optional<std::string_view> name = edit.Bytes())
                comparator = std::string(*name);
            return comparator.has_value();
        case EditTag::LogNumber:
            return (log = edit.Varint()).has_value();
        case EditTag::PrevLogNumber: {
            const std::optional<uint64_t> number = edit.Varint();
            previousLog = number.value_or(0);
            return number.has_value();
        }
        case EditTag::NextFileNumber:
            return (nextFile = edit.Varint()).has_value();
        case EditTag::LastSequence:
            return (lastSequence = edit.Varint()).has_value();
        case EditTag::CompactPointer:
            return IsLevel(edit.Varint()) && edit.Bytes();
        case EditTag::DeletedFile: {
            const bool isLevel = IsLevel(edit.Varint());
            const std::optional<uint64_t> number = edit.Varint();
            return isLevel && number && (tables.erase(*number), true);
        }
        case EditTag::NewFile: {
            const bool isLevel = IsLevel(edit.Varint());
            const std::optional<uint64_t> number = edit.Varint();
            const std::optional<uint64_t> size = edit.Varint();
            const std::optional<std::string_view> smallest = edit.Bytes();
            const std::optional<std::string_view> largest = edit.Bytes();
            return isLevel && number && size && smallest && largest &&
                   (tables[*number] = {*size, std::string(*smallest), std::string(*largest)}, true);
        }
        }
        return false;
    }
};

/// Whether a log or a MANIFEST holds what a database that was never finished does not: a log anything at all, and a
/// MANIFEST edits that record tables or changes.
bool HoldsData(const std::string& name, std::string_view bytes)
{
    if (!name.starts_with(k_manifestPrefix))
        return bytes.find_first_not_of('\0') != std::string_view::npos;
    LiveVersion recorded;
    ReadLog(bytes, [&](std::string_view edit) { recorded.Apply(edit); });
    return !recorded.tables.empty() || recorded.lastSequence.value_or(0) != 0;
}

/// The changes of a write batch, by their sequence numbers.
struct Batch
{
    uint64_t first = 0;
    uint64_t count = 0;

    uint64_t End() const { return first + count; }
};

bool SkipChange(Decoder& batch)
{
    const std::optional<uint64_t> tag = batch.Fixed(1);
    if (!tag || *tag > uint64_t(BatchTag::Value) || !batch.Bytes())
        return false;
    return BatchTag(*tag) == BatchTag::Deletion || batch.Bytes();
}

/// Nothing where the record is not a well-formed write batch, which LevelDB's recovery would refuse.
std::optional<Batch> DecodeBatch(std::string_view record)
{
    Decoder batch(record);
    const std::optional<uint64_t> first = batch.Fixed(8);
    const std::optional<uint64_t> count = batch.Fixed(4);
    if (!first || !count)
        return std::nullopt;
    for (uint64_t change = 0; change < *count; ++change)
        if (!SkipChange(batch))
            return std::nullopt;
    return batch.AtEnd() ? std::optional<Batch>({*first, *count}) : std::nullopt;
}

/// The sequence numbers of the changes in the live logs, as ranges from the first to one past the last.
class LoggedChanges
{
public:
    void Add(const Batch& batch)
    {
        if (batch.count != 0)
            m_ranges[batch.first] = std::max(m_ranges[batch.first], batch.End());
    }

    bool Contains(uint64_t sequence) const
    {
        auto range = m_ranges.upper_bound(sequence);
        return range != m_ranges.begin() && sequence < (--range)->second;
    }

private:
    std::map<uint64_t, uint64_t> m_ranges;
};

/// What a live log holds, in the order that LevelDB replays the logs.
struct LiveLog
{
    LogReading reading;
    std::optional<uint64_t> first;
    uint64_t end = 0;
    uint64_t changes = 0;
    /// The first sequence number of the change that the log was cut short in, where what is left of it says.
    std::optional<uint64_t> cutFirst;

    void Add(const Batch& batch)
    {
        first = first.value_or(batch.first);
        end = batch.End();
        changes += batch.count;
    }
};

using LiveLogs = std::vector<LiveLog>;

uint64_t CountChanges(LiveLogs::const_iterator from, LiveLogs::const_iterator to)
{
    return std::accumulate(from, to, uint64_t(0),
                           [](uint64_t count, const LiveLog& log) { return count + log.changes; });
}

/// What the cuts in the live logs lose, where any is cut. LevelDB gives each change the sequence number after the last
/// one, so the first change of a later log says how many a cut before it lost: zeros after the last change of a log
/// that the next one goes on from stand in place of none, and are no cut. Where the cut ones began, the last change
/// before them says, or what is left of the change cut short; without either, the MANIFEST's last sequence only bounds
/// it, since LevelDB records it with each edit while the live logs take changes.
std::optional<CutChanges> DescribeCut(const LiveLogs& logs, uint64_t lastSequence)
{
    const auto holdsChanges = [](const LiveLog& log) { return log.first.has_value(); };
    std::optional<CutChanges> cut;
    uint64_t next = lastSequence + 1;
    bool isNextKnown = false;
    for (auto log = logs.begin(); log != logs.end(); ++log)
    {
        const auto later = std::find_if(log + 1, logs.end(), holdsChanges);
        // The change cut short began at most where the MANIFEST's last sequence says, and before the later log's.
        const bool isCutFirstSound = log->cutFirst && *log->cutFirst != 0 && *log->cutFirst <= next &&
                                     (later == logs.end() || *log->cutFirst < *later->first);
        if (log->first || (!isNextKnown && isCutFirstSound))
        {
            next = log->first ? log->end : *log->cutFirst;
            isNextKnown = true;
        }
        if (log->reading.condition != LogCondition::CutShort)
            continue;
        const std::optional<uint64_t> lost =
            later == logs.end() ? std::nullopt : std::optional(*later->first > next ? *later->first - next : 0);
        // One that LevelDB reports is recovered all the same, since its paranoid recovery refuses it.
        if (lost == 0 && isNextKnown && !log->reading.reportedByLevelDB)
            continue;
        if (cut)
            ++cut->logsCut;
        else
            cut = CutChanges{.lost = 0, .keptAfter = CountChanges(log + 1, logs.end())};
        cut->lost = cut->lost && lost ? std::optional(*cut->lost + *lost) : std::nullopt;
        cut->mayHaveLostMore = cut->mayHaveLostMore || !isNextKnown;
        cut->endsInZeros = log->reading.endsInZeros;
        cut->endsInForeignRecord = log->reading.endsInForeignRecord;
    }
    return cut;
}

struct InternalKey
{
    uint64_t sequence;
    uint8_t type;
};

std::optional<InternalKey> DecodeInternalKey(const leveldb::Slice& key)
{
    if (key.size() < k_keyTrailerSize)
        return std::nullopt;
    Decoder trailer(std::string_view(key.data() + key.size() - k_keyTrailerSize, k_keyTrailerSize));
    const uint64_t packed = *trailer.Fixed(k_keyTrailerSize);
    const InternalKey decoded{packed >> 8, static_cast<uint8_t>(packed & 0xff)};
    return decoded.type <= k_highestKeyType ? std::optional(decoded) : std::nullopt;
}

/// The footer, which has no checksum, places the blocks that LevelDB reads first: one placed beyond the end of the
/// table would be read as an error of the disk, and one of any size would be given room in memory before it is read.
Status CheckFooter(leveldb::RandomAccessFile& reader, const std::string& file, uint64_t size)
{
    if (size < k_tableFooterSize)
        return Status::OK();
    char space[k_tableFooterSize];
    leveldb::Slice footer;
    if (Status status = reader.Read(size - k_tableFooterSize, k_tableFooterSize, &footer, space); !status.ok())
        return status;
    Decoder handles(std::string_view(footer.data(), footer.size()));
    const uint64_t blocksEnd = size - k_tableFooterSize;
    for (int block = 0; block < k_footerBlocks; ++block)
    {
        const std::optional<uint64_t> offset = handles.Varint();
        const std::optional<uint64_t> blockSize = handles.Varint();
        if (!offset || !blockSize || *offset > blocksEnd || *blockSize > blocksEnd - *offset ||
            blocksEnd - *offset - *blockSize < k_blockTrailerSize)
            return Damage("a table's footer places a block outside it", file);
    }
    return Status::OK();
}

/// The keys that a table holds, as far as the MANIFEST records them.
struct KeyRange
{
    std::string first;
    std::string last;
    uint64_t latestSequence = 0;

    bool Add(const leveldb::Slice& key)
    {
        const std::optional<InternalKey> decoded = DecodeInternalKey(key);
        if (!decoded)
            return false;
        if (last.empty())
            first = key.ToString();
        last = key.ToString();
        latestSequence = std::max(latestSequence, decoded->sequence);
        return true;
    }
};

/// Reads every block of a table with its checksum verified, and gives `key` each key; stops at the first for which
/// it returns false, with Corruption.
Status ReadTable(leveldb::Env& env, const std::string& file, uint64_t size,
                 const std::function<bool(const leveldb::Slice&)>& key)
{
    leveldb::RandomAccessFile* opened = nullptr;
    Status status = env.NewRandomAccessFile(file, &opened);
    const std::unique_ptr<leveldb::RandomAccessFile> reader(opened);
    if (!status.ok() || !(status = CheckFooter(*reader, file, size)).ok())
        return status;

    leveldb::Options options;
    options.env = &env;
    options.paranoid_checks = true;
    leveldb::Table* table = nullptr;
    status = leveldb::Table::Open(options, reader.get(), size, &table);
    const std::unique_ptr<leveldb::Table> owned(table);
    if (!status.ok())
        return status;

    leveldb::ReadOptions verified;
    verified.verify_checksums = true;
    verified.fill_cache = false;
    const std::unique_ptr<leveldb::Iterator> entry(table->NewIterator(verified));
    for (entry->SeekToFirst(); entry->Valid(); entry->Next())
        if (!key(entry->key()))
            return Damage("a table holds a key that is not LevelDB's", file);
    return entry->status();
}

/// One check of one folder; each step returns OK, Corruption for damage, or the error that stopped it.
class FolderCheck
{
public:
    FolderCheck(const fs::path& folder, const leveldb::Options& options)
        : m_folder(folder),
          m_env(options.env ? *options.env : *leveldb::Env::Default()),
          m_comparator(options.comparator ? options.comparator->Name() : leveldb::BytewiseComparator()->Name()),
          m_writeBufferSize(std::max<uint64_t>(options.write_buffer_size, 1))
    {
    }

    Status Run(FolderFindings& findings)
    {
        Status status = ListFolder();
        if (!status.ok())
            return status;
        if (!m_listing.hasCurrent)
            return CheckUnmade(findings);
        using Step = Status (FolderCheck::*)();
        for (const Step step :
             {&FolderCheck::ReadManifest, &FolderCheck::CheckFileNumbers, &FolderCheck::CheckEntries,
              &FolderCheck::ReadLogs, &FolderCheck::ReadLiveTables, &FolderCheck::CheckUnlistedTables})
            if (status = (this->*step)(); !status.ok())
                return status;
        findings.cut = DescribeCut(m_liveLogs, *m_version.lastSequence);
        return status;
    }

private:
    std::string Path(std::string_view name) const { return (m_folder / std::string(name)).string(); }
    std::string TablePath(uint64_t number) const { return Path(m_listing.tables.at(number)); }

    Status ListFolder()
    {
        std::vector<std::string> names;
        const Status status = m_env.GetChildren(m_folder.string(), &names);
        for (const std::string& name : names)
            if (name != "." && name != "..")
                m_listing.Add(name);
        return status.ok() ? LookAt(Path(k_oldInfoLog), m_oldInfoLog) : status;
    }

    /// What LevelDB does with the name, as far as the MANIFEST that CURRENT names tells it: in a folder without one,
    /// LevelDB makes a database, and gives out every number from the first.
    Use UseOf(const std::string& name) const
    {
        const std::optional<FileName> file = ParseFileName(name);
        if (!file)
            return Use::Passes;
        if (!m_version.nextFile)
            return file->kind == FileKind::Lock      ? Use::Locks
                   : file->kind == FileKind::InfoLog ? InfoLogUse(name)
                                                     : Use::Writes;
        const uint64_t next = *m_version.nextFile;
        const bool isGivenOut = file->number < next;
        switch (file->kind)
        {
        case FileKind::Current:
            return Use::Reads;
        case FileKind::Lock:
            return Use::Locks;
        case FileKind::InfoLog:
            return InfoLogUse(name);
        case FileKind::Manifest:
            return m_manifest == file->number ? Use::Reads
                   : file->number == next     ? Use::Writes
                   : isGivenOut               ? Use::Removes
                                              : Use::Passes;
        case FileKind::Log:
            return m_version.IsLiveLog(file->number) ? Use::Reads : Use::Removes;
        case FileKind::Table:
            return m_version.tables.contains(file->number) ? Use::Reads
                   : isGivenOut                            ? Use::Removes
                   : file->number <= m_lastOfOpening       ? Use::Writes
                                                           : Use::Clears;
        case FileKind::Temporary:
            return file->number == next ? Use::Writes : Use::Removes;
        }
        return Use::Passes;
    }

    /// LevelDB renames the info log to the old one's name, over whatever stands there but a folder, and makes a new
    /// one. Where a folder stands there, it opens the info log in place.
    Use InfoLogUse(const std::string& name) const
    {
        return name == k_infoLog && m_oldInfoLog == Entry::Folder ? Use::Appends : Use::Passes;
    }

    /// The last number that the opening gives out before it removes obsolete files. After its MANIFEST's, it gives
    /// one to each table into which it turns a live log's changes, at the end of each log that holds any and at each
    /// write buffer that one fills, goes on past the number of each log it has replayed, and gives the next to its new
    /// log. Each log's size is taken for its changes, which their place in memory exceeds by at most as much again; a
    /// log whose size cannot be read is damage that the check of its entry finds.
    uint64_t FindLastOfOpening() const
    {
        uint64_t number = *m_version.nextFile;
        for (const auto& [log, name] : m_listing.logs)
        {
            if (!m_version.IsLiveLog(log))
                continue;
            uint64_t size = 0;
            if (m_env.GetFileSize(Path(name), &size).ok() && size != 0)
                number += 1 + 2 * size / m_writeBufferSize;
            number = std::max(number, log);
        }
        return number + 1;
    }

    /// Each entry must be what LevelDB takes at its name: a place that it reads or writes must hold a file, before
    /// anything of it is read.
    Status CheckEntries()
    {
        return CheckEntriesOf([](Use) { return true; });
    }

    /// The check of the entries whose use `isChecked` gives.
    Status CheckEntriesOf(const std::function<bool(Use)>& isChecked)
    {
        if (m_version.nextFile)
            m_lastOfOpening = FindLastOfOpening();
        for (const std::string& name : m_listing.names)
            if (const Use use = UseOf(name); isChecked(use))
                if (Status status = CheckEntryFor(use, m_folder / name); !status.ok())
                    return status;
        return Status::OK();
    }

    Status ReadFile(const std::string& path, std::string& bytes) const
    {
        return leveldb::ReadFileToString(&m_env, path, &bytes);
    }

    /// Without CURRENT, LevelDB makes a new database in the folder. Before it writes CURRENT, it has written a MANIFEST
    /// whose edits record nothing stored, and no table or log that holds anything: nothing else is lost where it makes
    /// one anew. A MANIFEST that records tables or changes was written by a database that held them. The info log,
    /// which is never read, is judged last: LevelDB adds to it in place only beside a folder at the old one's name,
    /// which is not LevelDB's, so that a folder whose info log it cannot take is still one where none was finished.
    Status CheckUnmade(FolderFindings& findings)
    {
        if (Status status = CheckEntriesOf([](Use use) { return use != Use::Appends; }); !status.ok())
            return status;
        if (!m_listing.tables.empty())
            return Damage("CURRENT is missing beside the data");
        for (const auto* files : {&m_listing.logs, &m_listing.manifests})
            for (const auto& [number, name] : *files)
            {
                std::string bytes;
                if (Status status = ReadFile(Path(name), bytes); !status.ok())
                    return status;
                if (HoldsData(name, bytes))
                    return Damage("CURRENT is missing beside the data", name);
            }
        findings.unmade = true;
        findings.holdsOthers =
            !std::ranges::all_of(m_listing.names, [&](const std::string& name) { return IsOwnFile(name); });
        return CheckEntriesOf([](Use use) { return use == Use::Appends; });
    }

    /// A file, or a link to one: anything else under a table's name holds no changes.
    bool IsFile(const std::string& name) const
    {
        std::optional<Entry> entry;
        return LookAt(m_folder / name, entry).ok() && (entry == Entry::File || entry == Entry::FileWithOtherNames ||
                                                       entry == Entry::LinkToFile || entry == Entry::LinkToFileWithin);
    }

    /// What LevelDB may have left at a name of its own, and removing it takes away: anything but a folder or a link to
    /// one.
    bool IsOwnFile(const std::string& name) const
    {
        std::optional<Entry> entry;
        return ParseFileName(name) && LookAt(m_folder / name, entry).ok() && entry != Entry::Folder &&
               entry != Entry::LinkToFolder;
    }

    Status ReadManifest()
    {
        std::string current;
        if (Status status = CheckEntryFor(Use::Reads, Path(k_current)); !status.ok())
            return status;
        if (Status status = ReadFile(Path(k_current), current); !status.ok())
            return status;
        const std::optional<uint64_t> number =
            current.starts_with(k_manifestPrefix) && current.ends_with('\n')
                ? ParseNumber(std::string_view(current).substr(k_manifestPrefix.size(),
                                                               current.size() - k_manifestPrefix.size() - 1))
                : std::nullopt;
        if (!number)
            return Damage("CURRENT does not name a MANIFEST");
        const std::string name = current.substr(0, current.size() - 1);
        const auto found = m_listing.manifests.find(*number);
        if (found == m_listing.manifests.end() || found->second != name)
            return Damage("the MANIFEST that CURRENT names is missing", name);
        m_manifest = *number;

        const std::string path = Path(name);
        std::string manifest;
        if (Status status = CheckEntryFor(Use::Reads, path); !status.ok())
            return status;
        if (Status status = ReadFile(path, manifest); !status.ok())
            return status;
        bool decodes = true;
        const LogReading reading =
            ReadLog(manifest, [&](std::string_view edit) { decodes = decodes && m_version.Apply(edit); });
        // LevelDB reads a MANIFEST to its last whole edit: one cut short in the middle of an edit was never applied.
        if (reading.condition == LogCondition::Damaged || reading.reportedByLevelDB || !decodes)
            return Damage("the MANIFEST is damaged", path);
        if (!m_version.log || !m_version.nextFile || !m_version.lastSequence)
            return Damage("the MANIFEST lacks the numbers of its state", path);
        if (m_version.comparator && *m_version.comparator != m_comparator)
            return Status::InvalidArgument(*m_version.comparator + " is not the comparator " + m_comparator, path);
        return Status::OK();
    }

    /// Every number that LevelDB gave out is below the MANIFEST's next one, which it gives out next: files above it
    /// that the MANIFEST lists would be overwritten, and the log that it names as live holds its latest changes.
    Status CheckFileNumbers()
    {
        const auto isGivenOut = [&](uint64_t number) { return number < *m_version.nextFile; };
        if (!isGivenOut(*m_manifest) ||
            !std::ranges::all_of(m_version.tables, [&](const auto& table) { return isGivenOut(table.first); }))
            return Damage("the MANIFEST names files it has not numbered yet");
        for (const uint64_t log : {*m_version.log, m_version.previousLog})
            if (log != 0 && !m_listing.logs.contains(log))
                return Damage("the log that the MANIFEST names as live is missing", "number " + std::to_string(log));
        for (const auto& table : m_version.tables)
            if (!m_listing.tables.contains(table.first))
                return Damage("a table that the MANIFEST names is missing", "number " + std::to_string(table.first));
        return Status::OK();
    }

    /// LevelDB replays every live log; one that is damaged would lose the changes after the damage.
    Status ReadLogs()
    {
        for (const auto& [number, name] : m_listing.logs)
        {
            if (!m_version.IsLiveLog(number))
                continue;
            std::string bytes;
            if (Status status = ReadFile(Path(name), bytes); !status.ok())
                return status;
            bool isBatch = true;
            LiveLog& log = m_liveLogs.emplace_back();
            log.reading = ReadLog(bytes, [&](std::string_view record) {
                const std::optional<Batch> batch = DecodeBatch(record);
                isBatch = isBatch && batch;
                if (isBatch)
                {
                    m_logged.Add(*batch);
                    log.Add(*batch);
                }
            });
            if (log.reading.condition == LogCondition::Damaged || !isBatch)
                return Damage("a log is damaged", Path(name));
            log.cutFirst = Decoder(log.reading.unfinished).Fixed(sizeof(uint64_t));
        }
        return Status::OK();
    }

    Status ReadLiveTables()
    {
        for (const auto& [number, listed] : m_version.tables)
        {
            const std::string path = TablePath(number);
            uint64_t found = 0;
            if (Status status = m_env.GetFileSize(path, &found); !status.ok())
                return status;
            if (found < listed.size)
                return Damage("a table is cut short", path);
            KeyRange keys;
            const Status status =
                ReadTable(m_env, path, listed.size, [&](const leveldb::Slice& key) { return keys.Add(key); });
            if (!status.ok())
                return status;
            // A range that misses keys hides them from LevelDB, and a last sequence number below a change makes it
            // give the next changes numbers that rank below it.
            if (keys.first != listed.smallest || keys.last != listed.largest)
                return Damage("the MANIFEST gives a table other keys than it holds", path);
            if (keys.latestSequence > *m_version.lastSequence)
                return Damage("a table holds changes newer than the MANIFEST's last", path);
        }
        return Status::OK();
    }

    /// LevelDB deletes the tables that its MANIFEST does not list. Those numbered since are the output of a
    /// compaction that did not finish, whose changes are still in its inputs or the live logs, unless CURRENT names
    /// an older MANIFEST than the one that listed them: then the changes in them that are newer than the MANIFEST and
    /// in no live log would be lost. One that cannot be read, or is too short to hold anything, was never finished,
    /// and anything but a file under such a name holds nothing.
    Status CheckUnlistedTables()
    {
        for (const auto& [number, name] : m_listing.tables)
        {
            if (number < *m_version.nextFile || m_version.tables.contains(number) || !IsFile(name))
                continue;
            uint64_t size = 0;
            if (Status status = m_env.GetFileSize(Path(name), &size); !status.ok())
                return status;
            if (size < k_tableFooterSize)
                continue;
            bool isKnown = true;
            const Status status = ReadTable(m_env, Path(name), size, [&](const leveldb::Slice& key) {
                const std::optional<InternalKey> decoded = DecodeInternalKey(key);
                isKnown =
                    decoded && (decoded->sequence <= *m_version.lastSequence || m_logged.Contains(decoded->sequence));
                return isKnown;
            });
            if (status.IsIOError())
                return status;
            if (!isKnown)
                return Damage("a table holds changes that the MANIFEST that CURRENT names does not know of",
                              Path(name));
        }
        return Status::OK();
    }

    const fs::path m_folder;
    leveldb::Env& m_env;
    const std::string m_comparator;
    const uint64_t m_writeBufferSize;
    Listing m_listing;
    std::optional<uint64_t> m_manifest;
    uint64_t m_lastOfOpening = 0;
    LiveVersion m_version;
    LoggedChanges m_logged;
    LiveLogs m_liveLogs;
    std::optional<Entry> m_oldInfoLog;
};
} // namespace

bool IsLevelDBFile(const std::string& name) { return ParseFileName(name).has_value(); }

bool IsLevelDBLog(const std::string& name)
{
    const std::optional<FileName> file = ParseFileName(name);
    return file && file->kind == FileKind::Log;
}

Status CheckFolder(const fs::path& folder, const leveldb::Options& options, FolderFindings& findings)
{
    findings = {};
    return FolderCheck(folder, options).Run(findings);
}

Status CheckLock(const fs::path& folder) { return CheckEntryFor(Use::Locks, folder / std::string(k_lock)); }
} // namespace ZR
