#include "support/base/folderfiles.h"
#include "support/base/ordinaryuser.h"
#include "zrframework/zrleveldb/checkedleveldb.h"

#include <gmock/gmock.h>
#include <leveldb/comparator.h>
#include <leveldb/db.h>
#include <leveldb/env.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>

namespace fs = boost::filesystem;
using testing::HasSubstr;

namespace
{
using Files = std::map<std::string, std::string>;

constexpr int k_keysPerSession = 10;
constexpr size_t k_valueSize = 2000;
/// Larger than a block of the log, so that it is written in fragments.
constexpr size_t k_largeValueSize = 50'000;
constexpr const char* k_large = "large";
/// The log is written in blocks of this size, and a record never crosses from one to the next.
constexpr size_t k_logBlockSize = 32768;
/// Each record of the log begins with a header of this size.
constexpr size_t k_logHeaderSize = 7;
/// A file reaches the disk in pages of this size, and a power cut may leave zeros from one of them on.
constexpr size_t k_page = 4096;

std::string Key(int number) { return "key" + std::to_string(100 + number); }

std::string Value(int number, size_t size = k_valueSize)
{
    std::mt19937 random(number);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string value(size, ' ');
    for (char& character : value)
        character = static_cast<char>(letter(random));
    return value;
}

/// The fields of a MANIFEST's edits that the cases write.
constexpr uint64_t k_lastSequenceTag = 4;
constexpr uint64_t k_deletedFileTag = 6;
constexpr uint64_t k_newFileTag = 7;

/// A record header with a length of 55,353 bytes and a type that LevelDB never writes, and the start of a payload.
const std::string k_garbageHeader("\x45\x7c\x76\x9f\x39\xd8\x64\x41\xe5\xbd", 10);

/// A table ends in a footer: the places of two blocks, padding and a magic number.
constexpr size_t k_footerSize = 48;

std::string Varint(uint64_t value)
{
    std::string bytes;
    for (; value >= 0x80; value >>= 7)
        bytes += static_cast<char>(value | 0x80);
    return bytes + static_cast<char>(value);
}

uint32_t Crc32c(std::string_view bytes)
{
    uint32_t crc = ~0u;
    for (const char byte : bytes)
    {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0x82f63b78u : crc >> 1;
    }
    return ~crc;
}

/// The MANIFEST with one more edit, as a record of its own with its checksum.
std::string WithEdit(const std::string& manifest, const std::string& edit)
{
    constexpr char full = 1;
    const uint32_t crc = Crc32c(full + edit);
    const uint32_t masked = ((crc >> 15) | (crc << 17)) + 0xa282ead8u;
    std::string header;
    for (const uint32_t byte : {masked, masked >> 8, masked >> 16, masked >> 24, uint32_t(edit.size()),
                                uint32_t(edit.size() >> 8), uint32_t(full)})
        header += static_cast<char>(byte);
    return manifest + header + edit;
}

/// Fails every read of the files whose names end so, as a disk that cannot be read, or a process out of memory or
/// file handles, fails them.
class FailingReads : public leveldb::EnvWrapper
{
public:
    explicit FailingReads(std::string suffix) : EnvWrapper(leveldb::Env::Default()), m_suffix(std::move(suffix)) {}

    leveldb::Status NewSequentialFile(const std::string& name, leveldb::SequentialFile** file) override
    {
        return Fails(name) ? Failure(name) : target()->NewSequentialFile(name, file);
    }
    leveldb::Status NewRandomAccessFile(const std::string& name, leveldb::RandomAccessFile** file) override
    {
        return Fails(name) ? Failure(name) : target()->NewRandomAccessFile(name, file);
    }

private:
    bool Fails(const std::string& name) const { return name.ends_with(m_suffix); }
    static leveldb::Status Failure(const std::string& name) { return leveldb::Status::IOError(name, "disk on fire"); }

    const std::string m_suffix;
};

enum class Outcome
{
    Whole,
    CutShort,
    SetAside,
    Refused
};

class CheckedLevelDBTest : public testing::Test
{
protected:
    ~CheckedLevelDBTest() override
    {
        fs::remove_all(m_folder);
        fs::remove_all(m_aside);
    }

    /// Opens the folder, as a session that ends without a compaction, and changes `keys` in it.
    void Store(const std::vector<std::pair<std::string, std::string>>& changes) const
    {
        ZR::LevelDBHandle handle;
        ASSERT_TRUE(ZR::OpenLevelDB(m_folder, {}, true, handle).ok());
        for (const auto& [key, value] : changes)
            ASSERT_TRUE(handle->Put({}, key, value).ok());
    }

    /// Opens the folder as a session that ends without a compaction, changes the first session's keys, and then, as
    /// its last change, `k_large` to what `valueAt` gives for where that change's record begins in the log.
    void StoreALastChange(const std::function<std::string(size_t recordStart)>& valueAt) const
    {
        ZR::LevelDBHandle handle;
        ASSERT_TRUE(ZR::OpenLevelDB(m_folder, {}, true, handle).ok());
        for (int number = 0; number < k_keysPerSession; ++number)
            ASSERT_TRUE(handle->Put({}, Key(number), Value(number)).ok());
        const Files before = LoadFolder(m_folder);
        ASSERT_TRUE(handle->Put({}, k_large, valueAt(before.at(FindFile(before, ".log")).size())).ok());
    }

    void StoreSession(int session) const
    {
        std::vector<std::pair<std::string, std::string>> changes;
        for (int number = session * k_keysPerSession; number < (session + 1) * k_keysPerSession; ++number)
            changes.emplace_back(Key(number), Value(number));
        Store(changes);
    }

    /// The folder after each of three sessions: each one's changes are in its log, and the next session turns them
    /// into a table; the last one ends in a change larger than a block of the log.
    std::vector<Files> StoreSessions() const
    {
        std::vector<Files> sessions;
        for (int session = 0; session < 3; ++session)
        {
            StoreSession(session);
            sessions.push_back(LoadFolder(m_folder));
        }
        Store({{k_large, Value(-1, k_largeValueSize)}});
        sessions.back() = LoadFolder(m_folder);
        return sessions;
    }

    ZR::CheckedOpening Open(ZR::LevelDBHandle& handle, leveldb::Env* env = nullptr) const
    {
        leveldb::Options options;
        if (env)
            options.env = env;
        return ZR::OpenCheckedLevelDB(m_folder, options, false, m_aside, handle);
    }

    const fs::path m_folder = fs::absolute(fs::unique_path());
    const fs::path m_aside = m_folder.string() + ".damaged";
};

/// The keys of the sessions that the database holds with the values they were given.
size_t CountStored(leveldb::DB& handle)
{
    size_t count = 0;
    for (int number = 0; number < 3 * k_keysPerSession; ++number)
    {
        std::string value;
        count += handle.Get({}, Key(number), &value).ok() && value == Value(number);
    }
    std::string value;
    return count + (handle.Get({}, k_large, &value).ok() && value == Value(-1, k_largeValueSize));
}

std::string& FileOf(Files& files, std::string_view part)
{
    const std::string name = FindFile(files, part);
    EXPECT_FALSE(name.empty()) << part;
    return files[name];
}

/// The files of `later` with those of `earlier` in place of the ones that `earlier` has.
Files Overlay(Files later, const Files& earlier, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        later[name] = earlier.at(name);
    return later;
}

std::vector<std::string> NamesOf(const Files& files, std::string_view part)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        if (name.starts_with(part) || name.ends_with(part))
            names.push_back(name);
    return names;
}
} // namespace

// Each state that a crash, a power cut, a bad disk or a hand can leave: it opens with all of its changes, opens with
// the changes before a cut and says so, is set aside exactly as it was found, or is refused in the words of what
// stopped it with nothing moved.
TEST_F(CheckedLevelDBTest, EveryStateOfAFolderOpensWholeOrCutOrIsSetAsideAsItWasOrRefused)
{
    const std::vector<Files> sessions = StoreSessions();
    const Files& last = sessions.back();
    constexpr size_t all = 3 * k_keysPerSession + 1;

    // A later session's folder, to take files from: its first opening turned the last session's log into a table,
    // and a second session made another of its own changes.
    SaveFolder(m_folder, last);
    StoreSession(3);
    const Files recovered = LoadFolder(m_folder);
    Store({});
    const Files later = LoadFolder(m_folder);
    const auto newTables = [&](const Files& folder) {
        std::vector<std::string> tables = NamesOf(folder, ".ldb");
        std::erase_if(tables, [&](const std::string& table) { return last.contains(table); });
        return tables;
    };

    FailingReads failingTables(".ldb");
    FailingReads failingLogs(".log");
    const auto zeros = [](size_t count) { return std::string(count, '\0'); };
    const struct
    {
        const char* state;
        Files files;
        Outcome outcome;
        size_t count;
        leveldb::Env* env = nullptr;
    } cases[] = {
        {"as a crash left it", last, Outcome::Whole, all},
        {"zeros after the log's last record",
         [&] {
             Files files = last;
             FileOf(files, ".log") += zeros(10'000);
             return files;
         }(),
         Outcome::CutShort, all},
        // A header of a type that LevelDB never writes, whose length runs past its block: at the end of the file
        // LevelDB's reader takes it for a write that stopped, and within the file for damage.
        {"a header that runs past the end of the file after the log's last record",
         [&] {
             Files files = last;
             FileOf(files, ".log") += k_garbageHeader;
             return files;
         }(),
         Outcome::CutShort, all},
        {"a header that runs past its block after the log's last record",
         [&] {
             Files files = last;
             FileOf(files, ".log") += k_garbageHeader + std::string(40'000, '\x01');
             return files;
         }(),
         Outcome::SetAside},
        {"zeros in place of the last change's last fragment",
         [&] {
             Files files = last;
             std::string& log = FileOf(files, ".log");
             std::fill(log.begin() + k_logBlockSize, log.end(), '\0');
             return files;
         }(),
         Outcome::CutShort, all - 1},
        // A record that the file holds to its end was written so far: a checksum that fails where the zeros hold no
        // page of the file says it was damaged.
        {"zeros in place of the end of the last change, in fragments, within the log's last page",
         [&] {
             Files files = last;
             std::string& log = FileOf(files, ".log");
             std::fill(log.begin() + static_cast<std::ptrdiff_t>((log.size() - 1) / k_page * k_page + 1), log.end(),
                       '\0');
             return files;
         }(),
         Outcome::SetAside},
        // Zeros that run on from within a record over where its next fragment begins were no bytes of it.
        {"zeros from the middle of the last change's first fragment",
         [&] {
             Files files = last;
             std::string& log = FileOf(files, ".log");
             log.replace(log.size() - k_largeValueSize + 1000, std::string::npos, zeros(k_largeValueSize));
             return files;
         }(),
         Outcome::CutShort, all - 1},
        {"bytes 100 to 300 of a table zeroed",
         [&] {
             Files files = last;
             std::string& table = FileOf(files, ".ldb");
             std::fill(table.begin() + 100, table.begin() + 300, '\0');
             return files;
         }(),
         Outcome::SetAside},
        {"a table's footer placing its index beyond its end",
         [&] {
             Files files = last;
             std::string& table = FileOf(files, ".ldb");
             const std::string footer = Varint(0) + Varint(table.size()) + Varint(0) + Varint(table.size());
             table.replace(table.size() - k_footerSize, footer.size(), footer);
             return files;
         }(),
         Outcome::SetAside},
        {"a MANIFEST whose last edit puts the last change before its tables' changes",
         [&] {
             Files files = last;
             std::string& manifest = FileOf(files, "MANIFEST-");
             manifest = WithEdit(manifest, Varint(k_lastSequenceTag) + Varint(1));
             return files;
         }(),
         Outcome::SetAside},
        {"a MANIFEST whose last edit gives a table the range of its first key alone",
         [&] {
             Files files = last;
             const std::string table = FindFile(files, ".ldb");
             const uint64_t number = std::stoull(table);
             const std::string firstKey = Key(0) + std::string("\x01\x01\0\0\0\0\0\0", 8);
             std::string edit;
             for (int level = 0; level < 7; ++level)
                 edit += Varint(k_deletedFileTag) + Varint(level) + Varint(number);
             edit += Varint(k_newFileTag) + Varint(0) + Varint(number) + Varint(files[table].size()) +
                     Varint(firstKey.size()) + firstKey + Varint(firstKey.size()) + firstKey;
             std::string& manifest = FileOf(files, "MANIFEST-");
             manifest = WithEdit(manifest, edit);
             return files;
         }(),
         Outcome::SetAside},
        {"a table that the MANIFEST names missing",
         [&] {
             Files files = last;
             files.erase(FindFile(files, ".ldb"));
             return files;
         }(),
         Outcome::SetAside},
        {"the live log missing",
         [&] {
             Files files = last;
             files.erase(FindFile(files, ".log"));
             return files;
         }(),
         Outcome::SetAside},
        {"CURRENT naming the first session's MANIFEST",
         [&] {
             Files files = last;
             const std::string manifest = FindFile(sessions.front(), "MANIFEST-");
             files["CURRENT"] = sessions.front().at("CURRENT");
             files[manifest] = sessions.front().at(manifest);
             return files;
         }(),
         Outcome::SetAside},
        {"a later session's tables beside an older MANIFEST and its log", Overlay(last, later, newTables(later)),
         Outcome::SetAside},
        {"an unfinished compaction's table whose changes the live log holds",
         Overlay(last, recovered, newTables(recovered)), Outcome::Whole, all},
        {"an empty table, as a kill in the middle of a compaction leaves it",
         [&] {
             Files files = last;
             files["999999.ldb"] = "";
             return files;
         }(),
         Outcome::Whole, all},
        {"CURRENT holding a NUL",
         [&] {
             Files files = last;
             files["CURRENT"][0] = '\0';
             return files;
         }(),
         Outcome::SetAside},
        {"tables that cannot be read", last, Outcome::Refused, 0, &failingTables},
        {"logs that cannot be read", last, Outcome::Refused, 0, &failingLogs},
    };
    // Each as a crash leaves it, with LevelDB's LOCK, and as a copy without one, which must not gain one.
    for (const auto& [state, asLeft, outcome, count, env] : cases)
        for (const bool hasLock : {true, false})
        {
            SCOPED_TRACE(hasLock ? "with its LOCK" : "without a LOCK");
            Files files = asLeft;
            if (!hasLock)
            {
                ASSERT_EQ(files.erase("LOCK"), 1u) << state;
            }
            SaveFolder(m_folder, files);
            ZR::LevelDBHandle handle;
            const ZR::CheckedOpening opening = Open(handle, env);
            const bool isOpen = handle != nullptr;
            EXPECT_EQ(isOpen, outcome == Outcome::Whole || outcome == Outcome::CutShort)
                << state << ": " << opening.status.ToString();
            EXPECT_EQ(opening.cut.has_value(), outcome == Outcome::CutShort) << state;
            EXPECT_EQ(opening.IsDamaged(), outcome == Outcome::SetAside) << state << ": " << opening.status.ToString();
            if (isOpen)
            {
                EXPECT_EQ(CountStored(*handle), count) << state;
            }
            if (outcome == Outcome::SetAside)
            {
                EXPECT_EQ(opening.aside, m_aside) << state;
                EXPECT_FALSE(fs::exists(m_folder)) << state;
                EXPECT_TRUE(fs::is_directory(m_aside) && LoadFolder(m_aside) == files)
                    << state << ": not kept as it was";
            }
            if (outcome == Outcome::Refused)
            {
                EXPECT_THAT(opening.status.ToString(), HasSubstr("disk on fire")) << state;
                EXPECT_TRUE(LoadFolder(m_folder) == files) << state << ": changed";
            }
            handle.reset();
            fs::remove_all(m_folder);
            fs::remove_all(m_aside);
        }
}

namespace
{
/// Leaves a socket at `entry`, as a program that listened there and ended leaves it.
void MakeSocketAt(const fs::path& entry)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(entry.string().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, entry.c_str());
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(listener);
}
} // namespace

// A link is set aside as the link it is: the folder that it leads to belongs to someone else, and is neither moved nor
// written to.
TEST_F(CheckedLevelDBTest, AnythingButAFolderOfItsOwnInPlaceOfTheFolderIsSetAsideAsItIs)
{
    const fs::path elsewhere = m_folder.string() + ".elsewhere";
    const std::string missing = m_folder.string() + ".missing";
    // What stands in the folder's place, and what it holds: a file's bytes, or where a link leads.
    const std::vector<std::tuple<std::string, fs::file_type, std::string, std::function<void()>>> cases = {
        {"a file", fs::regular_file, "not a database", [&] { std::ofstream(m_folder.string()) << "not a database"; }},
        {"a link that leads nowhere", fs::symlink_file, missing, [&] { fs::create_symlink(missing, m_folder); }},
        {"a link to a database elsewhere", fs::symlink_file, elsewhere.string(),
         [&] { fs::create_symlink(elsewhere, m_folder); }},
        {"a FIFO", fs::fifo_file, "", [&] { ASSERT_EQ(mkfifo(m_folder.c_str(), 0644), 0); }},
        {"a socket", fs::socket_file, "", [&] { MakeSocketAt(m_folder); }},
    };
    const auto held = [](const fs::path& path) {
        const fs::file_type type = fs::symlink_status(path).type();
        return type == fs::symlink_file   ? fs::read_symlink(path).string()
               : type == fs::regular_file ? ZR::ReadWholeFile(path).value_or("")
                                          : "";
    };

    ZR::LevelDBHandle handle;
    ASSERT_TRUE(ZR::OpenLevelDB(elsewhere, {}, true, handle).ok());
    ASSERT_TRUE(handle->Put({}, "key", "value").ok());
    handle.reset();
    const Files other = LoadFolder(elsewhere);

    for (const auto& [found, type, holds, make] : cases)
    {
        make();
        const ZR::CheckedOpening opening = Open(handle);
        EXPECT_TRUE(opening.IsDamaged()) << found << ": " << opening.status.ToString();
        EXPECT_FALSE(handle) << found;
        EXPECT_EQ(opening.aside, m_aside) << found;
        EXPECT_EQ(fs::symlink_status(m_aside).type(), type) << found;
        EXPECT_EQ(held(m_aside), holds) << found;
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_folder))) << found;
        EXPECT_TRUE(LoadFolder(elsewhere) == other) << found << ": the folder elsewhere changed";
        fs::remove(m_aside);
    }
    fs::remove_all(elsewhere);
}

namespace
{
/// What a folder holds, links and folders included: each entry's type, and a file's bytes or where a link leads.
std::map<std::string, std::pair<fs::file_type, std::string>> ListEntries(const fs::path& folder)
{
    std::map<std::string, std::pair<fs::file_type, std::string>> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        const fs::file_type type = fs::symlink_status(entry.path()).type();
        entries[entry.path().filename().string()] = {
            type, type == fs::symlink_file   ? fs::read_symlink(entry.path()).string()
                  : type == fs::regular_file ? ZR::ReadWholeFile(entry.path()).value()
                                             : ""};
    }
    return entries;
}

/// Runs `checks` in a child held to the permissions of the files' owner.
void AsOrdinaryUser(const std::function<void()>& checks)
{
    const pid_t child = fork();
    if (child == 0)
    {
        if (!BecomeOrdinaryUser())
            _exit(2);
        checks();
        std::fflush(nullptr);
        _exit(testing::Test::HasFailure());
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
}

/// The name of a file that LevelDB numbers so, as it writes the number.
std::string Numbered(uint64_t number, const std::string& kind)
{
    std::string digits = std::to_string(number);
    digits.insert(0, 6 - std::min<size_t>(6, digits.size()), '0');
    return kind == "MANIFEST-" ? kind + digits : digits + kind;
}

/// The number that LevelDB gives out next: one past the highest in use, where the session ended without a compaction,
/// and so with the number of its log the last given out.
uint64_t NextNumber(const Files& files)
{
    uint64_t highest = 0;
    for (const auto& [name, bytes] : files)
        if (const size_t digits = name.find_first_of("0123456789"); digits != std::string::npos)
            highest = std::max<uint64_t>(highest, std::stoull(name.substr(digits)));
    return highest + 1;
}
} // namespace

// LevelDB opens a file at each name that it reads or writes, and would fail or hang at every opening where something
// else stands there, or make a file outside its folder: that is set aside as found. Where it only removes an obsolete
// file, or passes over the name, anything may stand, and the folder opens whole. A link to a file elsewhere is read as
// that file, as LevelDB reads it.
TEST_F(CheckedLevelDBTest, AnEntryThatLevelDBCannotTakeAtItsNameIsSetAsideAsFoundAndAnyOtherOpensWhole)
{
    StoreSessions();
    const Files last = LoadFolder(m_folder);
    const uint64_t next = NextNumber(last);
    const fs::path nowhere = m_folder.string() + ".nowhere";
    const fs::path copy = m_folder.string() + ".copy";
    const auto linkTo = [&](const fs::path& target) {
        return [target](const fs::path& entry) { fs::create_symlink(target, entry); };
    };
    const auto makeFolder = [](const fs::path& entry) { fs::create_directory(entry); };
    const auto loop = [](const fs::path& entry) {
        fs::create_symlink(entry.string() + ".other", entry);
        fs::create_symlink(entry, entry.string() + ".other");
    };
    const auto fifo = [](const fs::path& entry) { ASSERT_EQ(mkfifo(entry.c_str(), 0644), 0); };
    const struct
    {
        const char* state;
        std::string name;
        std::function<void(const fs::path&)> make;
        bool isDamage;
    } cases[] = {
        // clang-format off
        {"a folder as LOCK", "LOCK", makeFolder, true},
        {"a link that leads nowhere as LOCK", "LOCK", linkTo(nowhere), true},
        {"a FIFO as LOCK", "LOCK", fifo, false},
        {"a link that leads round in a loop as CURRENT", "CURRENT", loop, true},
        {"a FIFO as the MANIFEST that CURRENT names", FindFile(last, "MANIFEST-"), fifo, true},
        {"a link that leads nowhere as a table", FindFile(last, ".ldb"), linkTo(nowhere), true},
        {"a folder as the live log", FindFile(last, ".log"), makeFolder, true},
        {"a link to a copy of a table elsewhere", FindFile(last, ".ldb"), linkTo(copy), false},
        {"a FIFO as the info log", "LOG", fifo, false},
        {"a folder as a log older than the live one", Numbered(1, ".log"), makeFolder, false},
        {"a link that leads nowhere as a table that the MANIFEST does not list", Numbered(1, ".ldb"), linkTo(nowhere),
         false},
        {"a FIFO as a MANIFEST that CURRENT does not name", Numbered(1, "MANIFEST-"), fifo, false},
        {"a link that leads round in a loop as an old copy of CURRENT", Numbered(1, ".dbtmp"), loop, false},
        {"a folder where the opening writes CURRENT's next copy", Numbered(next, ".dbtmp"), makeFolder, true},
        {"a link to a file elsewhere where the opening writes CURRENT's next copy", Numbered(next, ".dbtmp"),
         linkTo(copy), true},
        {"a folder as a MANIFEST of a number that this opening gives to no MANIFEST", Numbered(next + 5, "MANIFEST-"),
         makeFolder, false},
        // The opening turns the live log into a table under the number after its MANIFEST's, and removes what stands
        // under the numbers after it, but a folder.
        {"a FIFO as the table into which the opening turns the log", Numbered(next + 1, ".ldb"), fifo, true},
        {"a link to a file elsewhere as the table into which the opening turns the log", Numbered(next + 1, ".ldb"),
         linkTo(copy), true},
        {"a link that leads nowhere as a table of a later number", Numbered(next + 20, ".ldb"), linkTo(nowhere), false},
        {"a folder as a table of a later number", Numbered(next + 20, ".ldb"), makeFolder, true},
        {"a folder under a name that LevelDB does not know", "desktop.ini", makeFolder, false},
        // clang-format on
    };
    for (const auto& [state, name, make, isDamage] : cases)
    {
        SaveFolder(m_folder, last);
        const std::string copied = last.contains(name) ? last.at(name) : "";
        std::ofstream(copy.string(), std::ios::binary) << copied;
        fs::remove(m_folder / name);
        make(m_folder / name);
        const auto found = ListEntries(m_folder);

        ZR::LevelDBHandle handle;
        const ZR::CheckedOpening opening = Open(handle);
        EXPECT_EQ(opening.IsDamaged(), isDamage) << state << ": " << opening.status.ToString();
        if (isDamage)
        {
            EXPECT_EQ(opening.aside, m_aside) << state;
            EXPECT_TRUE(fs::is_directory(m_aside) && ListEntries(m_aside) == found) << state << ": not kept as found";
        }
        else
        {
            EXPECT_TRUE(handle) << state << ": " << opening.status.ToString();
            EXPECT_EQ(handle ? CountStored(*handle) : 0, 3 * k_keysPerSession + 1) << state;
        }
        EXPECT_FALSE(fs::remove(nowhere)) << state << ": made what a link leads to";
        EXPECT_EQ(ZR::ReadWholeFile(copy), copied) << state << ": wrote to what a link leads to";
        handle.reset();
        fs::remove_all(m_folder);
        fs::remove_all(m_aside);
    }
    fs::remove(copy);
}

// LevelDB renames LOG to LOG.old and begins a new LOG, over anything at LOG.old but a folder; where a folder stands
// there, it opens LOG in place to add to it, through a link too, and waits at a FIFO for a reader.
TEST_F(CheckedLevelDBTest, AnInfoLogThatLevelDBWouldAddToInPlaceIsSetAsideWhereItWouldWriteElsewhereOrWait)
{
    StoreSessions();
    const Files last = LoadFolder(m_folder);
    const fs::path nowhere = m_folder.string() + ".nowhere";
    const fs::path elsewhere = m_folder.string() + ".elsewhere";
    const std::string notes = "notes.txt";
    const std::string noted = "a file of someone else's\n";
    using Make = std::function<void(const fs::path&)>;
    const Make nothing = [](const fs::path&) {};
    const Make file = [](const fs::path& entry) { std::ofstream(entry.string()) << "an earlier session's info\n"; };
    const Make folder = [](const fs::path& entry) {
        fs::create_directory(entry);
        std::ofstream((entry / "kept").string()) << "kept";
    };
    // Each has its reader already, so that an opening that writes to one never waits.
    std::vector<int> fifoReaders;
    const Make fifo = [&](const fs::path& entry) {
        ASSERT_EQ(mkfifo(entry.c_str(), 0644), 0);
        fifoReaders.push_back(open(entry.c_str(), O_RDONLY | O_NONBLOCK));
        ASSERT_NE(fifoReaders.back(), -1);
    };
    const auto linkTo = [](const fs::path& target) {
        return [target](const fs::path& entry) { fs::create_symlink(target, entry); };
    };
    const auto linkInside = [&](const fs::path& target) {
        return [&, target](const fs::path& entry) {
            std::ofstream((entry.parent_path() / notes).string()) << noted;
            fs::create_symlink(target, entry);
        };
    };
    const Make linkThroughLinkedFolder = [&](const fs::path& entry) {
        fs::create_symlink(entry.parent_path().parent_path(), entry.parent_path() / "up");
        fs::create_symlink(fs::path("up") / elsewhere.filename(), entry);
    };
    const Make linkToFifo = [&](const fs::path& entry) {
        fs::remove(elsewhere);
        fifo(elsewhere);
        fs::create_symlink(elsewhere, entry);
    };
    const Make loop = [](const fs::path& entry) {
        fs::create_symlink(entry.string() + ".other", entry);
        fs::create_symlink(entry, entry.string() + ".other");
    };
    const auto linkThrough = [](const fs::path& folder, const fs::path& target) {
        return [folder, target](const fs::path& entry) {
            fs::create_symlink(folder, entry.parent_path() / "through");
            fs::create_symlink(fs::path("through") / target, entry);
        };
    };
    const auto linkToLink = [&](const std::string& step, const fs::path& target) {
        return [&, step, target](const fs::path& entry) {
            std::ofstream((entry.parent_path() / notes).string()) << noted;
            fs::create_symlink(target, entry.parent_path() / step);
            fs::create_symlink(step, entry);
        };
    };
    const auto hardLinkTo = [](const fs::path& target) {
        return [target](const fs::path& entry) { fs::create_hard_link(target, entry); };
    };
    const auto hardLinkInside = [&](const fs::path& target, const Make& beside) {
        return [&, target, beside](const fs::path& entry) {
            std::ofstream((entry.parent_path() / notes).string()) << noted;
            fs::create_hard_link(entry.parent_path() / target, entry);
            beside(entry.parent_path() / target);
        };
    };
    const Make alone = [](const fs::path&) {};
    const Make andElsewhere = [&](const fs::path& target) {
        fs::remove(elsewhere);
        fs::create_hard_link(target, elsewhere);
    };
    // Where no database was finished, no file of LevelDB's is there to link to: a link to one leads to nothing under
    // its name. Where LevelDB writes at every name of its own, such a link is damage of itself, and is not tried there.
    enum class Unfinished
    {
        AsFinished,
        OpensWhole,
        NotTried,
    };
    const struct
    {
        const char* state;
        Make info;
        Make oldInfo;
        bool isDamage;
        Unfinished unfinished = Unfinished::AsFinished;
    } cases[] = {
        // clang-format off
        {"a file as the info log, beside a folder as the old one", file, folder, false},
        {"no info log, beside a folder as the old one", nothing, folder, false},
        {"a FIFO as the info log, beside a folder as the old one", fifo, folder, true},
        {"a link to a file elsewhere as the info log, beside a folder as the old one", linkTo(elsewhere), folder, true},
        {"a link through .. to a file elsewhere as the info log, beside a folder as the old one",
         linkTo(fs::path("..") / elsewhere.filename()), folder, true},
        {"a link through a linked folder to a file elsewhere as the info log, beside a folder as the old one",
         linkThroughLinkedFolder, folder, true},
        // LevelDB adds to the file within the working copy, and opens it whole.
        {"a link to another file of the folder as the info log, beside a folder as the old one", linkInside(notes),
         folder, false},
        {"a link out of the folder and back to another file of it as the info log, beside a folder as the old one",
         linkInside(fs::path("..") / m_folder.filename() / notes), folder, false},
        // LevelDB reads these as its own while it adds its info log to them, and removes them at the end of the opening.
        {"a link to the live log as the info log, beside a folder as the old one", linkTo(FindFile(last, ".log")),
         folder, true, Unfinished::OpensWhole},
        {"a link to the MANIFEST as the info log, beside a folder as the old one", linkTo(FindFile(last, "MANIFEST-")),
         folder, true},
        {"a link that leads nowhere as the info log, beside a folder as the old one", linkTo(nowhere), folder, true},
        {"a link through .. to nothing elsewhere as the info log, beside a folder as the old one",
         linkTo(fs::path("..") / nowhere.filename()), folder, true},
        {"a link through a linked folder to nothing elsewhere as the info log, beside a folder as the old one",
         linkThrough(m_folder.parent_path(), nowhere.filename()), folder, true},
        {"a link to nothing under a name of LevelDB's own as the info log, beside a folder as the old one",
         linkTo("999999.ldb"), folder, true},
        {"a link to nothing at the name of CURRENT's next contents as the info log, beside a folder as the old one",
         linkTo("000999.dbtmp"), folder, true},
        {"a link to nothing under a name of LevelDB's own by its whole path as the info log, beside a folder as the "
         "old one",
         linkTo(m_folder / "MANIFEST-999999"), folder, true},
        // LevelDB makes the file within the working copy, and opens it whole.
        {"a link to nothing within the folder as the info log, beside a folder as the old one", linkTo("made"),
         folder, false},
        {"a link to nothing within the folder by its whole path as the info log, beside a folder as the old one",
         linkTo(m_folder / "made"), folder, false},
        {"a link out of the folder and back to nothing within it as the info log, beside a folder as the old one",
         linkTo(fs::path("..") / m_folder.filename() / "made"), folder, false},
        {"a link through a linked folder to nothing within it as the info log, beside a folder as the old one",
         linkThrough(".", "made"), folder, false},
        {"a link to a link to nothing within the folder as the info log, beside a folder as the old one",
         linkToLink("step", "made"), folder, false},
        {"a link to nothing within the old one as the info log, beside a folder as the old one",
         linkTo(fs::path("LOG.old") / "made"), folder, false},
        // LevelDB counts a log that it finds as used, never to write one under its number, and reads and removes it.
        {"a link to nothing under the name of a log of LevelDB's as the info log, beside a folder as the old one",
         linkTo("999999.log"), folder, false},
        {"a link to nothing through a link under the name of a log of LevelDB's as the info log, beside a folder as "
         "the old one",
         linkToLink("000001.log", "made"), folder, false, Unfinished::NotTried},
        {"a link to a file of the folder through a link under the name of a log of LevelDB's as the info log, beside "
         "a folder as the old one",
         linkToLink("000001.log", notes), folder, false, Unfinished::NotTried},
        {"a link to a file of the folder through a link under a name of LevelDB's own as the info log, beside a folder "
         "as the old one",
         linkToLink("MANIFEST-000001", notes), folder, true, Unfinished::NotTried},
        // What LevelDB adds to the file shows under each of its names.
        {"a hard link to a file elsewhere as the info log, beside a folder as the old one", hardLinkTo(elsewhere),
         folder, true},
        {"a hard link to a file of the folder and elsewhere as the info log, beside a folder as the old one",
         hardLinkInside(notes, andElsewhere), folder, true},
        {"a link to a file of the folder that is also elsewhere as the info log, beside a folder as the old one",
         [&](const fs::path& entry) {
             linkInside(notes)(entry);
             andElsewhere(entry.parent_path() / notes);
         },
         folder, true},
        {"a hard link to another file of the folder as the info log, beside a folder as the old one",
         hardLinkInside(notes, alone), folder, false},
        // LevelDB removes the live log once it has read it, and the info log keeps the file.
        {"a hard link to the live log as the info log, beside a folder as the old one",
         hardLinkInside(FindFile(last, ".log"), alone), folder, false, Unfinished::NotTried},
        {"a link to a FIFO elsewhere as the info log, beside a folder as the old one", linkToFifo, folder, true},
        // LevelDB cannot open these, and goes on without an info log.
        {"a folder as the info log, beside a folder as the old one", folder, folder, false},
        {"a link to a folder as the info log, beside a folder as the old one", linkTo(m_folder), folder, false},
        {"a socket as the info log, beside a folder as the old one", MakeSocketAt, folder, false},
        {"a link in a loop as the info log, beside a folder as the old one", loop, folder, false},
        {"a link into a folder that is not there as the info log, beside a folder as the old one",
         linkTo(nowhere / "log"), folder, false},
        // LevelDB renames the info log over what stands at the old one's name, and never opens it.
        {"a FIFO as the info log, beside a link to a folder as the old one", fifo, linkTo(m_folder), false},
        {"a FIFO as the info log, beside a FIFO as the old one", fifo, fifo, false},
        {"a link to a file elsewhere as the info log, beside a file as the old one", linkTo(elsewhere), file, false},
        {"a link that leads nowhere as the info log, beside a link in a loop as the old one", linkTo(nowhere), loop,
         false},
        {"a folder as the info log, beside a file as the old one", folder, file, false},
        // clang-format on
    };
    for (const auto& [state, info, oldInfo, isDamageWhereFinished, unfinished] : cases)
        for (const bool isFinished : {true, false})
        {
            if (!isFinished && unfinished == Unfinished::NotTried)
                continue;
            const bool isDamage = isDamageWhereFinished && (isFinished || unfinished == Unfinished::AsFinished);
            const std::string where = std::string(state) + (isFinished ? "" : ", where no database was finished");
            SaveFolder(m_folder, isFinished ? last : Files());
            fs::remove(m_folder / "LOG");
            fs::remove(m_folder / "LOG.old");
            std::ofstream(elsewhere.string()) << noted;
            oldInfo(m_folder / "LOG.old");
            info(m_folder / "LOG");
            const auto found = ListEntries(m_folder);

            ZR::LevelDBHandle handle;
            const ZR::CheckedOpening opening = ZR::OpenCheckedLevelDB(m_folder, {}, !isFinished, m_aside, handle);
            EXPECT_EQ(opening.IsDamaged(), isDamage) << where << ": " << opening.status.ToString();
            EXPECT_EQ(opening.unmade, !isFinished) << where;
            if (isDamage)
            {
                EXPECT_EQ(opening.aside, m_aside) << where;
                EXPECT_TRUE(fs::is_directory(m_aside) && ListEntries(m_aside) == found)
                    << where << ": not kept as found";
            }
            else
            {
                EXPECT_TRUE(handle) << where << ": " << opening.status.ToString();
                EXPECT_EQ(handle ? CountStored(*handle) : 0, isFinished ? 3 * k_keysPerSession + 1 : 0) << where;
            }
            EXPECT_FALSE(fs::remove(nowhere)) << where << ": made what a link leads to";
            if (fs::is_regular_file(elsewhere))
            {
                EXPECT_EQ(ZR::ReadWholeFile(elsewhere), noted) << where << ": wrote to what a link leads to";
            }
            const fs::path held = (fs::exists(m_aside) ? m_aside : m_folder) / notes;
            if (fs::exists(held))
            {
                EXPECT_TRUE(ZR::ReadWholeFile(held).value().starts_with(noted))
                    << where << ": wrote over what a link leads to";
            }
            handle.reset();
            for (const int reader : fifoReaders)
            {
                char written = 0;
                EXPECT_LE(read(reader, &written, 1), 0) << where << ": wrote to a FIFO";
                close(reader);
            }
            fifoReaders.clear();
            fs::remove_all(m_folder);
            fs::remove_all(m_aside);
            fs::remove(elsewhere);
        }
}

// LevelDB would write to its log file in the folder before it found that it cannot make the others.
TEST_F(CheckedLevelDBTest, AFolderThatCannotBeWrittenToIsRefusedAndLeftAsItWas)
{
    StoreSessions();
    const Files found = LoadFolder(m_folder);
    fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exe);
    AsOrdinaryUser([&] {
        ZR::LevelDBHandle handle;
        const ZR::CheckedOpening opening = Open(handle);
        EXPECT_FALSE(handle);
        EXPECT_TRUE(opening.status.IsIOError()) << opening.status.ToString();
        EXPECT_THAT(opening.status.ToString(), HasSubstr(m_folder.string()));
        EXPECT_TRUE(opening.aside.empty());
    });
    fs::permissions(m_folder, fs::perms::owner_all);
    EXPECT_TRUE(LoadFolder(m_folder) == found) << "changed";
}

TEST_F(CheckedLevelDBTest, AMissingFolderIsMadeWhereAsked)
{
    ZR::LevelDBHandle handle;
    const ZR::CheckedOpening opening = ZR::OpenCheckedLevelDB(m_folder, {}, true, m_aside, handle);
    ASSERT_TRUE(handle) << opening.status.ToString();
    EXPECT_TRUE(handle->Put({}, "key", "value").ok());
    EXPECT_FALSE(opening.IsDamaged() || opening.cut);
    EXPECT_TRUE(fs::is_directory(m_folder));
}

namespace
{
/// How many of the keys from the first on the database holds with their values, up to the first it lacks.
int CountFromFirst(leveldb::DB& handle)
{
    int count = 0;
    for (std::string value; handle.Get({}, Key(count), &value).ok() && value == Value(count);)
        ++count;
    return count;
}

/// The folder as it is after each write to a MANIFEST, with how large that MANIFEST was before it and how many changes
/// had been stored by then.
class ManifestWrites : public leveldb::EnvWrapper
{
public:
    struct Write
    {
        Files after;
        std::string manifest;
        size_t before;
        int stored;
    };

    ManifestWrites(fs::path folder, const int& stored)
        : EnvWrapper(leveldb::Env::Default()), m_folder(std::move(folder)), m_stored(stored)
    {
    }

    leveldb::Status NewWritableFile(const std::string& name, leveldb::WritableFile** file) override
    {
        const leveldb::Status status = target()->NewWritableFile(name, file);
        const std::string manifest = fs::path(name).filename().string();
        if (status.ok() && manifest.starts_with("MANIFEST-"))
            *file = new Watched(*file, manifest, *this);
        return status;
    }

    std::vector<Write> writes;

private:
    class Watched : public leveldb::WritableFile
    {
    public:
        Watched(leveldb::WritableFile* file, std::string name, ManifestWrites& owner)
            : m_file(file), m_name(std::move(name)), m_owner(owner)
        {
        }

        leveldb::Status Append(const leveldb::Slice& data) override
        {
            m_appended += data.size();
            return m_file->Append(data);
        }
        leveldb::Status Flush() override
        {
            const leveldb::Status status = m_file->Flush();
            m_owner.writes.push_back({LoadFolder(m_owner.m_folder), m_name, m_flushed, m_owner.m_stored});
            m_flushed = m_appended;
            return status;
        }
        leveldb::Status Sync() override { return m_file->Sync(); }
        leveldb::Status Close() override { return m_file->Close(); }

    private:
        const std::unique_ptr<leveldb::WritableFile> m_file;
        const std::string m_name;
        ManifestWrites& m_owner;
        size_t m_appended = 0;
        size_t m_flushed = 0;
    };

    const fs::path m_folder;
    const int& m_stored;
};
} // namespace

// A crash in the middle of a write to the MANIFEST, after a compaction, leaves its last edit cut short or zeros in its
// place. LevelDB reads a MANIFEST to its last whole edit, and the edit cut short was never applied: nothing is lost.
TEST_F(CheckedLevelDBTest, AMANIFESTWhoseLastEditACrashCutShortOpensWhole)
{
    int stored = 0;
    ManifestWrites watched(m_folder, stored);
    leveldb::Options options;
    options.env = &watched;
    const auto session = [&](int changes, bool compact) {
        ZR::LevelDBHandle handle;
        ASSERT_TRUE(ZR::OpenLevelDB(m_folder, options, true, handle).ok());
        for (const int end = stored + changes; stored < end; ++stored)
            ASSERT_TRUE(handle->Put({}, Key(stored), Value(stored)).ok());
        if (compact)
            handle->CompactRange(nullptr, nullptr);
    };
    session(10, true);
    session(10, true);
    session(5, false);
    const std::vector<ManifestWrites::Write> writes = std::move(watched.writes);
    ASSERT_GE(writes.size(), 6u);

    for (const auto& [after, manifest, before, storedThen] : writes)
    {
        const size_t written = after.at(manifest).size();
        std::vector<std::pair<std::string, std::string>> states;
        for (size_t end = before; end < written; ++end)
            states.emplace_back("cut at " + std::to_string(end), after.at(manifest).substr(0, end));
        states.emplace_back("its last write in zeros",
                            after.at(manifest).substr(0, before) + std::string(written - before, '\0'));
        states.emplace_back("zeros after its last write", after.at(manifest) + std::string(4096, '\0'));
        for (const auto& [state, bytes] : states)
        {
            Files files = after;
            files[manifest] = bytes;
            SaveFolder(m_folder, files);
            ZR::LevelDBHandle handle;
            const ZR::CheckedOpening opening = ZR::OpenCheckedLevelDB(m_folder, {}, true, m_aside, handle);
            const std::string where = manifest + " " + state + " of " + std::to_string(before) + "-" +
                                      std::to_string(written) + ": " + opening.status.ToString();
            ASSERT_TRUE(handle) << where;
            EXPECT_FALSE(opening.cut) << where;
            EXPECT_TRUE(opening.aside.empty()) << where;
            EXPECT_GE(CountFromFirst(*handle), storedThen) << where;
            handle.reset();
            fs::remove_all(m_folder);
        }
    }
}

// Zeros are a tail only after the last record's own end, which its length says, or from a page of the file on: a last
// change whose value ends in zeros, as an empty text's length does, and in which a bit flipped, is damage.
TEST_F(CheckedLevelDBTest, ZerosEndACutOnlyAfterTheLastRecordsOwnEnd)
{
    const std::string emptyText(4, '\0');
    Store({{"citation", "text"}, {"citation", emptyText}});
    const Files stored = LoadFolder(m_folder);
    const std::string log = FindFile(stored, ".log");
    const struct
    {
        const char* state;
        std::function<void(std::string&)> change;
        Outcome outcome;
        const char* value;
    } cases[] = {
        {"a bit flipped in the key of the last change", [](std::string& bytes) { bytes[bytes.size() - 8] ^= 4; },
         Outcome::SetAside},
        {"a bit flipped in the last change's length", [](std::string& bytes) { bytes[bytes.size() - 5] ^= 1; },
         Outcome::SetAside},
        // The last record is 27 bytes long; one flipped bit makes it 25, which ends it in its value's zeros.
        {"a bit flipped in the last record's length", [](std::string& bytes) { bytes[bytes.size() - 30] ^= 2; },
         Outcome::SetAside},
        {"the last change cut short", [](std::string& bytes) { bytes.resize(bytes.size() - 3); }, Outcome::CutShort,
         "text"},
        {"zeros after the last change", [](std::string& bytes) { bytes += std::string(100, '\0'); }, Outcome::CutShort,
         "\0\0\0\0"},
    };
    for (const auto& [state, change, outcome, value] : cases)
    {
        Files files = stored;
        change(files[log]);
        SaveFolder(m_folder, files);
        ZR::LevelDBHandle handle;
        const ZR::CheckedOpening opening = Open(handle);
        EXPECT_EQ(opening.IsDamaged(), outcome == Outcome::SetAside) << state << ": " << opening.status.ToString();
        EXPECT_EQ(opening.cut.has_value(), outcome == Outcome::CutShort) << state;
        if (outcome == Outcome::SetAside)
        {
            EXPECT_TRUE(LoadFolder(m_aside) == files) << state << ": not kept as it was";
        }
        std::string found;
        if (handle)
        {
            EXPECT_TRUE(handle->Get({}, "citation", &found).ok() && found == std::string(value, 4)) << state;
        }
        handle.reset();
        fs::remove_all(m_folder);
        fs::remove_all(m_aside);
    }
}

// A power cut can leave a file's length on the disk and zeros from a page on in place of what was written there: the
// log was cut short there, and the changes before are kept, whether the zeros run on past the end of the record they
// begin in, over where the next record or block begins, or end with it, and however many of its own bytes before the
// page are zeros. Zeros that end with the last change's last record and hold no page were no power cut's, and a
// checksum that fails says it was damaged.
TEST_F(CheckedLevelDBTest, ZerosFromAPageOnAreACutWhereverTheirRunBeginsAndThoseWithinTheLastPageAreDamage)
{
    const struct
    {
        const char* lastChange;
        size_t size;
    } cases[] = {
        {"in one record over three pages", 9000},
        {"in four fragments, the last of which begins the last block", 3 * k_logBlockSize},
    };
    for (const auto& [lastChange, size] : cases)
    {
        size_t largeStart = 0;
        ASSERT_NO_FATAL_FAILURE(StoreALastChange([&](size_t recordStart) {
            largeStart = recordStart;
            return Value(-1, size);
        }));
        const Files stored = LoadFolder(m_folder);
        fs::remove_all(m_folder);
        const std::string log = FindFile(stored, ".log");
        const size_t logSize = stored.at(log).size();
        const size_t lastRecord = std::max(largeStart, logSize / k_logBlockSize * k_logBlockSize);
        // Each record before the large change holds one change of the same size.
        const size_t record = largeStart / k_keysPerSession;

        // Where the zeros begin, and whether that is a cut: one byte before a page, they are the zeros of a power cut
        // from the page on after a record's own zero. One byte after it, they hold the next page or no page at all.
        std::vector<std::pair<size_t, bool>> states;
        for (size_t page = 0; page < logSize; page += k_page)
        {
            states.emplace_back(page, true);
            if (page > 0)
                states.emplace_back(page - 1, true);
            if (page > lastRecord + k_logHeaderSize)
                states.emplace_back(page + 1, page + k_page < logSize);
        }
        ZR::LevelDBHandle handle;
        for (const auto& [from, isCut] : states)
        {
            Files files = stored;
            std::fill(files[log].begin() + static_cast<std::ptrdiff_t>(from), files[log].end(), '\0');
            SaveFolder(m_folder, files);
            const ZR::CheckedOpening opening = Open(handle);
            const std::string where =
                std::string(lastChange) + ", zeros from " + std::to_string(from) + ": " + opening.status.ToString();
            EXPECT_EQ(opening.cut.has_value(), isCut) << where;
            EXPECT_EQ(opening.IsDamaged(), !isCut) << where;
            if (isCut)
            {
                ASSERT_TRUE(handle) << where;
                EXPECT_EQ(CountFromFirst(*handle), std::min<int>(from / record, k_keysPerSession)) << where;
                std::string large;
                EXPECT_TRUE(handle->Get({}, k_large, &large).IsNotFound()) << where;
                EXPECT_TRUE(opening.cut->endsInZeros) << where;
            }
            else
            {
                EXPECT_TRUE(LoadFolder(m_aside) == files) << where << ": not kept as it was";
            }
            handle.reset();
            fs::remove_all(m_folder);
            fs::remove_all(m_aside);
        }
    }
}

// A last change whose value's own zeros run over a page of the log, in which a bit flipped before the page, is damage:
// its checksum tells where the bit lies. Zeros from that page on, of a power cut, lose what the page held, and a set
// bit that a flip cleared there cannot be told from that. Where the value's own zeros begin at the page, they are
// taken for a power cut's whatever was flipped before it, which loses the last change alone.
TEST_F(CheckedLevelDBTest, ABitFlippedBeforeThePageWithinAValuesOwnZerosIsDamageAndZerosFromThePageOnAreACut)
{
    /// Where the value's own zeros begin before the page, and what follows them from the page on.
    enum class Tail
    {
        Zeros,
        Letters,
        OneSetBit
    };
    /// What is done to the log, relative to the page.
    enum class Change
    {
        FlipBefore,
        FlipInTheChecksum,
        ClearTheSetBit,
        ZeroFromThePage
    };
    constexpr size_t k_tailSize = 600;
    // A batch of one change holds its sequence and count, the change's type, and the lengths of its key and value.
    constexpr size_t k_batchHeaderSize = 12 + 1 + 1 + 2;
    const struct
    {
        const char* state;
        size_t ownZeros;
        Tail tail;
        Change change;
        Outcome outcome;
    } cases[] = {
        {"a bit flipped in a value whose own zeros begin at the page", 0, Tail::Zeros, Change::FlipBefore,
         Outcome::CutShort},
        {"a bit flipped in the checksum of a value whose own zeros begin at the page", 0, Tail::Zeros,
         Change::FlipInTheChecksum, Outcome::CutShort},
        {"a bit flipped in a value whose own zeros begin before the page", 300, Tail::Zeros, Change::FlipBefore,
         Outcome::SetAside},
        {"a bit flipped in the checksum of a value whose own zeros run over the page", 300, Tail::Zeros,
         Change::FlipInTheChecksum, Outcome::SetAside},
        {"zeros from the page on after the value's own zeros", 300, Tail::Letters, Change::ZeroFromThePage,
         Outcome::CutShort},
        {"zeros from the page on after the value's own zero", 1, Tail::Letters, Change::ZeroFromThePage,
         Outcome::CutShort},
        {"a set bit after the page cleared, as a power cut clears it", 300, Tail::OneSetBit, Change::ClearTheSetBit,
         Outcome::CutShort},
    };
    for (const auto& [state, ownZeros, tail, change, outcome] : cases)
    {
        size_t recordStart = 0;
        size_t page = 0;
        ASSERT_NO_FATAL_FAILURE(StoreALastChange([&](size_t start) {
            recordStart = start;
            const size_t valueStart = recordStart + k_logHeaderSize + k_batchHeaderSize + std::strlen(k_large);
            // The first page a thousand bytes into the value.
            page = (valueStart + 1000) / k_page * k_page + k_page;
            std::string value = Value(-1, page - ownZeros - valueStart) + std::string(ownZeros, '\0');
            value += tail == Tail::Letters ? Value(-2, k_tailSize) : std::string(k_tailSize, '\0');
            if (tail == Tail::OneSetBit)
                value[page - valueStart] = '\x01';
            return value;
        }));
        // The page and the tail after it lie within the log's first block.
        ASSERT_LT(page + k_tailSize, k_logBlockSize);
        ZR::LevelDBHandle handle;
        Files files = LoadFolder(m_folder);
        fs::remove_all(m_folder);
        std::string& log = files[FindFile(files, ".log")];
        ASSERT_EQ(log.size(), page + k_tailSize) << state;

        switch (change)
        {
        case Change::FlipBefore:
            log[page - ownZeros - 100] ^= 4;
            break;
        case Change::FlipInTheChecksum:
            log[recordStart + 2] ^= 0x20;
            break;
        case Change::ClearTheSetBit:
            log[page] = '\0';
            break;
        case Change::ZeroFromThePage:
            std::fill(log.begin() + static_cast<std::ptrdiff_t>(page), log.end(), '\0');
            break;
        }
        SaveFolder(m_folder, files);
        const ZR::CheckedOpening opening = Open(handle);
        EXPECT_EQ(opening.IsDamaged(), outcome == Outcome::SetAside) << state << ": " << opening.status.ToString();
        EXPECT_EQ(opening.cut.has_value(), outcome == Outcome::CutShort) << state;
        if (outcome == Outcome::SetAside)
        {
            EXPECT_TRUE(fs::is_directory(m_aside) && LoadFolder(m_aside) == files) << state << ": not kept as it was";
        }
        else if (handle)
        {
            EXPECT_EQ(CountFromFirst(*handle), k_keysPerSession) << state;
            std::string large;
            EXPECT_TRUE(handle->Get({}, k_large, &large).IsNotFound()) << state;
        }
        handle.reset();
        fs::remove_all(m_folder);
        fs::remove_all(m_aside);
    }
}

// With two live logs, a cut in the older one loses the changes after the cut in it, which the later log's first
// change counts, and keeps the later log's changes: what is said is what was lost and kept, and zeros after the older
// log's last change, which the later one goes on from, lose none. Where the cut keeps none of the older log's changes,
// what is left of the first says where they began; where nothing is, only the MANIFEST's last sequence does, which
// LevelDB records with each edit while the log takes changes: as many as are known to be gone are said as at least
// that many. A later log cut in its first change loses that change; one that begins with a record that LevelDB never
// writes there, as text at its name does, was no write that a crash cut, and how many changes it lost is not known.
TEST_F(CheckedLevelDBTest, ACutInAnOlderLogSaysHowManyChangesAreLostAndHowManyAfterThemAreKept)
{
    StoreSession(0);
    const Files older = LoadFolder(m_folder);
    Store({{Key(10), Value(10)}, {Key(11), Value(11)}});
    const Files later = LoadFolder(m_folder);
    std::vector<std::string> newLogs = NamesOf(later, ".log");
    std::erase_if(newLogs, [&](const std::string& log) { return older.contains(log); });
    ASSERT_EQ(newLogs.size(), 1u);
    const std::string oldLog = FindFile(older, ".log");
    // Each of its records holds one change of the same size.
    const size_t record = older.at(oldLog).size() / k_keysPerSession;
    const auto cut = [](size_t bytes) { return [bytes](std::string& log) { log.resize(log.size() - bytes); }; };
    const auto zeroLast = [&](std::string& log) { std::fill(log.end() - record, log.end(), '\0'); };
    const auto zerosAfter = [](std::string& log) { log += std::string(100, '\0'); };
    const auto asFound = [](std::string&) {};
    const auto cutFirst = [&](std::string& log) { log.resize(record / 2); };
    const auto zeroAll = [](std::string& log) { std::fill(log.begin(), log.end(), '\0'); };
    // Text whose first bytes read as a header of a type that LevelDB never writes, and of a length past its end.
    const auto text = [](std::string& log) {
        log.clear();
        while (log.size() < 1200)
            log += "Minutes of the review of the scans, to be read before Friday. ";
    };
    const auto middleAlone = [&](std::string& log) {
        text(log);
        log[6] = '\3';
    };
    const std::string someInTwoPlaces = "Some changes in the folder were cut short in more than one place, as a crash "
                                        "leaves them, and are gone; how many is not known, and the other changes are "
                                        "kept";

    // How many of the first log's changes and of the later log's are kept, counted from the first of each.
    const struct
    {
        const char* state;
        std::function<void(std::string&)> older;
        std::function<void(std::string&)> later;
        int keptOlder;
        int keptLater;
        std::optional<uint64_t> lost;
        uint64_t keptAfter;
        std::string said;
        /// The last sequence that a later edit of the MANIFEST records.
        std::optional<uint64_t> recorded = std::nullopt;
    } cases[] = {
        // clang-format off
        {"the last three changes cut", cut(2 * record + 100), asFound, 7, 2, 3, 2,
         "3 changes in the folder were cut short, as a crash leaves them, and are gone; the changes before them and "
         "the 2 changes after them are kept"},
        {"the last change in zeros", zeroLast, asFound, 9, 2, 1, 2,
         "1 change in the folder was cut short, as a crash leaves it, and is gone; the changes before it and the 2 "
         "changes after it are kept"},
        {"zeros after the last change", zerosAfter, asFound, 10, 2, std::nullopt, 0, ""},
        {"zeros after the last change of each", zerosAfter, zerosAfter, 10, 2, std::nullopt, 0,
         "The last changes in the folder were cut short, as a crash leaves them, and are gone, with zeros in their "
         "place; how many is not known, and the changes before them are kept"},
        {"both cut", cut(100), cut(100), 9, 1, std::nullopt, 1, someInTwoPlaces},
        {"both cut, the later in its first change", cut(100), [](std::string& log) { log.resize(5); }, 9, 0,
         std::nullopt, 0, someInTwoPlaces},
        {"the later cut in its first change", asFound, [](std::string& log) { log.resize(20); }, 10, 0, std::nullopt,
         0, "The last change in the folder was cut short, as a crash leaves it, and is gone; the changes before it "
            "are kept"},
        {"text in place of the later", asFound, text, 10, 0, std::nullopt, 0,
         "The last changes in the folder were cut short, as a crash leaves them, and are gone; how many is not "
         "known, and the changes before them are kept"},
        {"a middle fragment with no first in place of the later", asFound, middleAlone, 10, 0, std::nullopt, 0,
         "The last changes in the folder were cut short, as a crash leaves them, and are gone; how many is not "
         "known, and the changes before them are kept"},
        {"the first change cut, all 10 recorded", cutFirst, asFound, 0, 2, 10, 2,
         "10 changes in the folder were cut short, as a crash leaves them, and are gone; the changes before them and "
         "the 2 changes after them are kept", 10},
        {"zeros in place of all, 5 of the 10 recorded", zeroAll, asFound, 0, 2, 5, 2,
         "Some changes in the folder were cut short, as a crash leaves them, and are gone, at least 5 of them; the "
         "changes before them and the 2 changes after them are kept", 5},
        {"zeros in place of all, all 10 recorded", zeroAll, asFound, 0, 2, 0, 2,
         "Some changes in the folder were cut short, as a crash leaves them, and are gone; how many is not known, and "
         "the changes before them and the 2 changes after them are kept", 10},
        // clang-format on
    };
    for (const auto& [state, changeOlder, changeLater, keptOlder, keptLater, lost, keptAfter, said, recorded] : cases)
    {
        Files files = Overlay(older, later, newLogs);
        changeOlder(files[oldLog]);
        changeLater(files[newLogs.front()]);
        if (recorded)
        {
            std::string& manifest = FileOf(files, "MANIFEST-");
            manifest = WithEdit(manifest, Varint(k_lastSequenceTag) + Varint(*recorded));
        }
        SaveFolder(m_folder, files);
        ZR::LevelDBHandle handle;
        const ZR::CheckedOpening opening = Open(handle);
        ASSERT_TRUE(handle) << state << ": " << opening.status.ToString();
        EXPECT_EQ(opening.cut.has_value(), !said.empty()) << state;
        if (opening.cut)
        {
            EXPECT_EQ(opening.cut->lost, lost) << state;
            EXPECT_EQ(opening.cut->keptAfter, keptAfter) << state;
            EXPECT_EQ(ZR::DescribeCut(*opening.cut, {"change", "changes", "in the folder"}), said) << state;
        }
        EXPECT_EQ(std::min(CountFromFirst(*handle), k_keysPerSession), keptOlder) << state;
        for (int kept = 10; kept < 12; ++kept)
        {
            std::string value;
            const bool isKept = handle->Get({}, Key(kept), &value).ok() && value == Value(kept);
            EXPECT_EQ(isKept, kept < 10 + keptLater) << state << ": " << kept;
        }
        handle.reset();
        fs::remove_all(m_folder);
    }
}

// A crash while LevelDB makes a database leaves a MANIFEST without CURRENT. Nothing was stored in it: the database
// is made anew in place, or, where none is to be made, the folder is found holding none, and nothing is set aside. A
// MANIFEST that records what was stored is a database that lost its CURRENT, which is damage. A folder that holds
// anything else as well, as a file manager's desktop.ini, is not LevelDB's to clear away: the database is made beside
// it, or, where none is to be made, it is set aside as found.
TEST_F(CheckedLevelDBTest, AFolderInWhichNoDatabaseWasFinishedIsNoDamage)
{
    std::string edit;
    const std::string comparator = leveldb::BytewiseComparator()->Name();
    edit += Varint(1) + Varint(comparator.size()) + comparator;
    edit += Varint(2) + Varint(0) + Varint(3) + Varint(2) + Varint(k_lastSequenceTag) + Varint(0);
    const std::string manifest = WithEdit("", edit);
    const std::pair<std::string, std::string> desktopIni = {"desktop.ini", "[.ShellClassInfo]\r\n"};
    const struct
    {
        const char* state;
        Files files;
        bool unmade;
        bool holdsOthers = false;
        /// A folder in the folder, by its name.
        const char* folder = nullptr;
    } cases[] = {
        {"an empty folder", {}, true},
        {"its first MANIFEST", {{"MANIFEST-000001", manifest}}, true},
        {"its first MANIFEST cut short", {{"MANIFEST-000001", manifest.substr(0, 20)}}, true},
        {"its first MANIFEST in zeros, and CURRENT's unfinished copy",
         {{"MANIFEST-000001", std::string(manifest.size(), '\0')}, {"000001.dbtmp", "MANIFEST-0"}},
         true},
        {"an empty log beside it", {{"MANIFEST-000001", manifest}, {"000003.log", ""}}, true},
        {"a log that holds a change beside it", {{"MANIFEST-000001", manifest}, {"000003.log", "change"}}, false},
        // A database that held changes lost its CURRENT, and its tables are gone too.
        {"a MANIFEST that records changes",
         {{"MANIFEST-000005", WithEdit(manifest, Varint(k_lastSequenceTag) + Varint(7))}},
         false},
        {"a MANIFEST that lists a table",
         {{"MANIFEST-000005", WithEdit(manifest, Varint(k_newFileTag) + Varint(0) + Varint(4) + Varint(900) +
                                                     Varint(1) + "a" + Varint(1) + "b")}},
         false},
        {"a desktop.ini alone", {desktopIni}, true, true},
        {"a desktop.ini beside its first MANIFEST", {{"MANIFEST-000001", manifest}, desktopIni}, true, true},
        {"a folder as its info log", {{"MANIFEST-000001", manifest}}, true, true, "LOG"},
        // LevelDB writes CURRENT's next contents there as it makes the database.
        {"a folder as CURRENT's unfinished copy", {{"MANIFEST-000001", manifest}}, false, false, "000001.dbtmp"},
    };
    for (const auto& [state, files, unmade, holdsOthers, folder] : cases)
    {
        for (const bool create : {true, false})
        {
            SaveFolder(m_folder, files);
            if (folder)
                fs::create_directory(m_folder / folder);
            const auto found = ListEntries(m_folder);
            ZR::LevelDBHandle handle;
            const ZR::CheckedOpening opening = ZR::OpenCheckedLevelDB(m_folder, {}, create, m_aside, handle);
            const std::string where =
                std::string(state) + (create ? ", made" : ", not made") + ": " + opening.status.ToString();
            const bool isDamage = !unmade || (holdsOthers && !create);
            EXPECT_EQ(opening.IsDamaged(), isDamage) << where;
            EXPECT_EQ(!opening.aside.empty(), isDamage) << where;
            EXPECT_EQ(handle != nullptr, unmade && create) << where;
            if (isDamage && !opening.aside.empty())
            {
                EXPECT_TRUE(ListEntries(m_aside) == found) << where << ": not kept as found";
            }
            if (unmade && !holdsOthers && !create)
            {
                EXPECT_TRUE(opening.status.IsNotFound()) << where;
                EXPECT_FALSE(fs::exists(m_folder)) << where;
            }
            if (handle)
            {
                ASSERT_TRUE(handle->Put({}, "key", "value").ok()) << where;
                EXPECT_FALSE(opening.cut) << where;
                if (files.contains(desktopIni.first))
                {
                    EXPECT_EQ(ZR::ReadWholeFile(m_folder / desktopIni.first), desktopIni.second) << where;
                }
            }
            handle.reset();
            fs::remove_all(m_folder);
            fs::remove_all(m_aside);
        }
    }
}
