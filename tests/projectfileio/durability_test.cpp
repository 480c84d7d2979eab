#include "projectfileio/projectfixture.h"

#include "foundation/multivariatedata/mvdloader.h"
#include "projectfileio/database/database.h"
#include "projectfileio/masks/maskfile.h"
#include "projectfileio/projectpaths.h"
#include "projectfileio/storage/blockfile.h"
#include "support/base/fewthreads.h"
#include "support/base/folderfiles.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"
#include "support/base/ordinaryuser.h"
#include "zrframework/zrlog.h"

#include <leveldb/env.h>
#include <leveldb/options.h>

#include <csignal>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ProjectIO;
using testing::HasSubstr;

namespace
{
/// What a child process had been told was done when it was killed.
struct Acknowledged
{
    std::atomic<bool> started;
    std::atomic<int> frames;
    std::atomic<int> annotations;
    std::atomic<int> masks;
};

/// Makes every write beyond that size of file fail, as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        const rlimit limit{bytes, m_previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }

private:
    rlimit m_previous;
};

/// A disk that is full from the start, or that fills once a LevelDB folder's CURRENT has been replaced, as LevelDB's
/// recovery of a log replaces it: no file can be made on it from then on.
class FillingDisk : public leveldb::EnvWrapper
{
public:
    enum class Fills
    {
        AtOnce,
        OnceCURRENTIsReplaced
    };

    explicit FillingDisk(Fills fills) : EnvWrapper(leveldb::Env::Default()), m_isFull(fills == Fills::AtOnce) {}

    leveldb::Status NewWritableFile(const std::string& name, leveldb::WritableFile** file) override
    {
        return m_isFull ? Full(name) : target()->NewWritableFile(name, file);
    }
    leveldb::Status NewAppendableFile(const std::string& name, leveldb::WritableFile** file) override
    {
        return m_isFull ? Full(name) : target()->NewAppendableFile(name, file);
    }
    leveldb::Status RenameFile(const std::string& from, const std::string& to) override
    {
        const leveldb::Status status = target()->RenameFile(from, to);
        m_isFull = m_isFull || (status.ok() && fs::path(to).filename() == "CURRENT");
        return status;
    }

private:
    static leveldb::Status Full(const std::string& name) { return leveldb::Status::IOError(name, "disk full"); }

    std::atomic<bool> m_isFull;
};

/// Makes every read of `size` bytes at `position` in this process fail with EIO, as a bad sector makes it, from now on
/// and for the threads it starts. For a child that is about to end.
void FailReadsAt(uint64_t position, size_t size)
{
#if defined(__x86_64__)
    constexpr uint32_t k_architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t k_architecture = AUDIT_ARCH_AARCH64;
#endif
    const auto argument = [](int index, bool isHigh) {
        return static_cast<uint32_t>(offsetof(seccomp_data, args) + index * sizeof(uint64_t) +
                                     (isHigh ? sizeof(uint32_t) : 0));
    };
    enum Argument
    {
        k_count = 2,
        k_offset = 3
    };
    const std::vector<std::pair<uint32_t, uint32_t>> conditions = {
        {offsetof(seccomp_data, arch), k_architecture},
        {offsetof(seccomp_data, nr), __NR_pread64},
        {argument(k_count, false), static_cast<uint32_t>(size)},
        {argument(k_count, true), static_cast<uint32_t>(uint64_t{size} >> 32)},
        {argument(k_offset, false), static_cast<uint32_t>(position)},
        {argument(k_offset, true), static_cast<uint32_t>(position >> 32)},
    };
    // Each unmet condition jumps past the rest and the failure to the last instruction, which lets the call through.
    std::vector<sock_filter> program;
    for (size_t at = 0; at < conditions.size(); ++at)
    {
        const auto skipped = static_cast<uint8_t>(2 * (conditions.size() - at - 1) + 1);
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, conditions[at].first));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, conditions[at].second, 0, skipped));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));

    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    ASSERT_EQ(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    ASSERT_EQ(prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter), 0);
}

class DurabilityTest : public ProjectFixture
{
protected:
    ~DurabilityTest() override { munmap(m_done, sizeof(Acknowledged)); }

    /// Runs `work` in a child, which is killed that long after it has set `started` and `whileAlive` has returned.
    void KillDuring(
        std::chrono::microseconds delay, const std::function<void()>& work,
        const std::function<void()>& whileAlive = [] {})
    {
        m_done->started = false;
        const pid_t child = fork();
        if (child == 0)
        {
            work();
            m_done->started = true;
            pause();
        }
        while (!m_done->started && waitpid(child, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        whileAlive();
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }

    /// Keeps the parent free of LevelDB's background thread, which a forked child would wait for in vain.
    static void InChild(const std::function<void()>& checks)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            checks();
            std::fflush(nullptr);
            _exit(HasFailure());
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
    }

    std::chrono::microseconds RandomDelay(int most) { return std::chrono::microseconds(m_random() % most); }

    /// The working copy that a kill leaves once a session of a project converted as "saved" has set it "unsaved" and
    /// stored a last change of `largeBytes`.
    std::map<std::string, std::string> KillAfterALargeLastChange(size_t largeBytes)
    {
        InChild([&] { Convert().SetCitation("saved"); });
        KillDuring({}, [&] {
            Project& project = *new Project(Open());
            project.SetCitation("unsaved");
            project.GetDBAccessor().PutRaw("large", std::string(largeBytes, 'x'));
        });
        return LoadFolder(File("_meta"));
    }

    /// As a crash in the middle of writing the last change leaves the working copy.
    std::map<std::string, std::string> CutTheLastChangeShort()
    {
        std::map<std::string, std::string> cut = KillAfterALargeLastChange(5000);
        std::string& log = cut[FindFile(cut, ".log")];
        log.resize(log.size() - 1000);
        return cut;
    }

    static Raster MakeMask(int number)
    {
        Raster mask = Raster::ConstructEmpty(Raster::R16, {8, 8, 4});
        mask.Row<uint16_t>(1, 2)[3] = static_cast<uint16_t>(number + 1);
        return mask;
    }

    Acknowledged* const m_done =
        new (mmap(nullptr, sizeof(Acknowledged), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
            Acknowledged{};
    std::mt19937 m_random{7};
};

// GoogleTest runs a suite of this name first, while the process has no threads to lose in a fork.
using CrashDeathTest = DurabilityTest;

TEST_F(CrashDeathTest, AKilledConversionIsCompleteOrSaysItIsNot)
{
    constexpr int k_frames = 20;
    for (int round = 0; round < 25; ++round)
    {
        fs::remove_all(m_folder / "cells");
        m_done->frames = 0;
        KillDuring(RandomDelay(40'000), [&] {
            Project project = Begin(k_frames);
            m_done->started = true;
            for (int frame = 0; frame < k_frames; ++frame)
                WriteFrame(project, frame);
            project.FinilizeConversion();
            m_done->frames = k_frames;
        });
        InChild([&] {
            Project project = Open();
            if (m_done->frames == 0 && project.GetStatus() == PS_INVALID)
            {
                EXPECT_THAT(project.GetLastError(), HasSubstr("conversion is unfinished"));
                return;
            }
            for (int frame = 0; frame < k_frames; ++frame)
                EXPECT_TRUE(ShowsFrame(project, frame, frame));
        });
    }
}

TEST_F(CrashDeathTest, AKilledSessionKeepsAllThatWasAcknowledged)
{
    InChild([&] { Convert(); });
    m_done->frames = 1;

    const auto work = [&] {
        m_done->started = true;
        for (;;)
        {
            Project project = Open();
            for (int step = 0; step < 3; ++step)
            {
                const int frame = project.GetFrameCount();
                if (WriteFrame(project, frame) && project.CommitFrames(frame + 1))
                    m_done->frames = frame + 1;
                if (project.GetDBAccessor().PutInt(std::to_string(m_done->annotations), m_done->annotations))
                    ++m_done->annotations;
                if (project.GetMaskFile().WriteBlock(m_done->masks, 1, MakeMask(m_done->masks)))
                    ++m_done->masks;
                project.Close();
            }
        }
    };
    const auto check = [&] {
        Project project = Open();
        ASSERT_EQ(project.GetStatus(), PS_VALID) << project.GetLastError();
        ASSERT_GE(project.GetFrameCount(), m_done->frames);
        for (int frame = 0; frame < project.GetFrameCount(); ++frame)
            ASSERT_TRUE(ShowsFrame(project, frame, frame)) << frame;
        for (int number = 0; number < m_done->annotations; ++number)
            ASSERT_EQ(project.GetDBAccessor().GetInt(std::to_string(number), -1), number);
        for (int number = 0; number < m_done->masks; ++number)
            ASSERT_TRUE(Same(project.GetMaskFile().ReadBlock(number, 1), MakeMask(number))) << number;
    };

    // Every other round starts from what the last crash left.
    for (int round = 0; round < 40 || m_done->masks < 10; ++round)
    {
        ASSERT_LT(round, 1000);
        KillDuring(RandomDelay(60'000 + 2000 * round), work);
        if (round % 2)
            InChild(check);
    }
    InChild(check);
}

TEST_F(CrashDeathTest, AKilledTableImportLeavesTheEarlierTableOrTheNewOneWhole)
{
    const auto table = [&](const std::string& name, int rows) {
        std::string text = "id,x,y,kind\n";
        for (int row = 0; row < rows; ++row)
            text +=
                std::to_string(row) + "," + std::to_string(row * 0.5) + ",2.25,kind" + std::to_string(row % 3) + "\n";
        Save(m_folder / (name + ".csv"), text);
        return (m_folder / (name + ".csv")).string();
    };
    const std::string earlier = table("earlier", 3), later = table("later", 40'000);
    InChild([&] { EXPECT_TRUE(Convert().ImportMultivariateDataCSV("default", earlier)); });

    for (int round = 0; round < 20; ++round)
    {
        if (round > 0)
            InChild([&] { EXPECT_TRUE(Open().ImportMultivariateDataCSV("default", earlier)); });
        m_done->annotations = 0;
        KillDuring(RandomDelay(80'000), [&] {
            Project project = Open();
            m_done->started = true;
            m_done->annotations = project.ImportMultivariateDataCSV("default", later);
        });
        InChild([&] {
            Project project = Open();
            DBAccessor db = project.GetDBAccessor();
            const std::string name = db.GetString("default::mvdName");
            const int rows = name == "later" ? 40'000 : 3;
            EXPECT_TRUE(name == "later" || (name == "earlier" && m_done->annotations == 0)) << name;
            EXPECT_EQ(project.GetNumberOfMVDPoints("default"), rows);
            const MVD::Loader stored = db.GetMultivariateData("default::multivariateData::" + name, {});
            ASSERT_EQ(stored.GetColumns().size(), 4u) << name;
            for (const std::shared_ptr<MVD::Column>& column : stored.GetColumns())
                EXPECT_EQ(column->GetValueCount(), size_t(rows)) << name;
        });
    }
}

TEST_F(CrashDeathTest, AProjectOpenInAnotherProcessIsRefusedInPlainWords)
{
    InChild([&] { Convert(); });
    KillDuring(
        {}, [&] { new Project(Open()); },
        [&] {
            const NoAssertions noAssertions;
            const LogCapture log;
            EXPECT_TRUE(WasProjectFileOpened(File(".qzg")));
            const std::string message =
                fs::canonical(File(".qzg")).string() + " cannot be opened: it is open in another Tevoran";
            EXPECT_EQ(Open().GetLastError(), message);
            EXPECT_THAT(log.GetText(), HasSubstr("E: " + message + "\n"));
        });
    EXPECT_FALSE(WasProjectFileOpened(File(".qzg")));
    InChild([&] { EXPECT_EQ(Open().GetStatus(), PS_VALID); });
}

// Root may write anywhere, so there the opening runs as nobody, who owns the project but not its working copy.
TEST_F(CrashDeathTest, AWorkingCopyThatCannotBeWrittenIsRefusedInPlainWordsAndKept)
{
    constexpr uid_t nobody = 65534;
    InChild([&] { Convert(); });
    KillDuring({}, [&] { new Project(Open()); });
    const fs::path workingCopy = File("_meta");
    const std::map<std::string, std::string> leftover = LoadFolder(workingCopy);

    const bool isRoot = geteuid() == 0;
    std::vector<std::pair<fs::path, mode_t>> opened;
    for (fs::path folder = m_folder; isRoot && folder.has_relative_path(); folder = folder.parent_path())
    {
        struct stat status;
        ASSERT_EQ(stat(folder.c_str(), &status), 0);
        opened.emplace_back(folder, status.st_mode);
        chmod(folder.c_str(), status.st_mode | S_IXOTH);
    }
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(m_folder))
        if (isRoot && !file.path().string().starts_with(workingCopy.string()))
        {
            ASSERT_EQ(chown(file.path().c_str(), nobody, nobody), 0);
        }
    for (const auto& [name, bytes] : leftover)
        chmod((workingCopy / name).c_str(), 0444);
    chmod(workingCopy.c_str(), 0555);

    InChild([&] {
        if (isRoot)
        {
            ASSERT_TRUE(setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0);
        }
        const NoAssertions noAssertions;
        EXPECT_EQ(Open().GetLastError(), fs::canonical(File(".qzg")).string() +
                                             " cannot be opened: the working copy of its database, " +
                                             workingCopy.string() + ", cannot be written to");
    });
    chmod(workingCopy.c_str(), 0755);
    EXPECT_TRUE(LoadFolder(workingCopy) == leftover);
    EXPECT_THAT(ProjectPaths(File(".qzg")).ListSetAside(), testing::IsEmpty());
    for (const auto& [folder, mode] : opened)
        chmod(folder.c_str(), mode);
}

TEST_F(CrashDeathTest, AnnotationsWrittenAfterAFailedOneSurviveACrash)
{
    KillDuring({}, [&] {
        DBAccessor db = (new Project(Convert()))->GetDBAccessor();
        {
            const FileSizeLimit limit(5000);
            m_done->annotations = db.PutRaw("large", std::string(20'000, 'x'));
        }
        db.PutInt("first", 1);
        db.PutInt("second", 2);
    });
    InChild([&] {
        const Project project = Open();
        EXPECT_EQ(m_done->annotations, 0);
        EXPECT_EQ(project.GetDBAccessor().GetInt("first", 0) + project.GetDBAccessor().GetInt("second", 0), 3);
    });
}

// A working copy that a crash left, damaged where LevelDB's recovery would end the program, drop changes in silence,
// or refuse it at every opening.
TEST_F(CrashDeathTest, ADamagedWorkingCopyIsKeptAsideAsItWasAndNamedWithTheChangesItMayHold)
{
    InChild([&] { Convert().SetCitation("saved"); });
    KillDuring({}, [&] {
        // Enough that the table which the next session makes of it has more than one block.
        std::string notes(6000, ' ');
        std::generate(notes.begin(), notes.end(), [&] { return static_cast<char>('a' + m_random() % 26); });
        DBAccessor db = (new Project(Open()))->GetDBAccessor();
        db.PutInt("counts", 2);
        db.PutRaw("notes", notes);
    });
    const std::map<std::string, std::string> earlier = LoadFolder(File("_meta"));
    KillDuring({}, [&] {
        Project& project = *new Project(Open());
        project.SetCitation("unsaved");
        project.SetVoxelSize({2, 3, 4});
        project.GetDBAccessor().PutInt("counts", 3);
    });
    const std::map<std::string, std::string> leftover = LoadFolder(File("_meta"));
    const std::string snapshot = Load(File(".qzm"));

    using Files = std::map<std::string, std::string>;
    // The largest file of that kind.
    const auto inFile = [](const char* part, std::function<void(std::string&)> change) {
        return [part, change](Files& files) {
            std::string* largest = nullptr;
            for (auto& [name, bytes] : files)
                if ((name.starts_with(part) || name.ends_with(part)) && (!largest || bytes.size() > largest->size()))
                    largest = &bytes;
            ASSERT_TRUE(largest) << part;
            change(*largest);
        };
    };
    const auto flip = [&](const char* part, size_t at) {
        return inFile(part, [at](std::string& bytes) { bytes[at % bytes.size()] ^= 0x08; });
    };
    const auto zero = [&](const char* part, size_t from, size_t to) {
        return inFile(part, [from, to](std::string& bytes) {
            ASSERT_GT(bytes.size(), to);
            std::fill(bytes.begin() + from, bytes.begin() + to, '\0');
        });
    };
    const struct
    {
        const char* damage;
        std::function<void(Files&)> apply;
    } cases[] = {
        {"bytes 100 to 300 of a table zeroed", zero(".ldb", 100, 300)},
        {"32 zeroed bytes at a table's start", zero(".ldb", 40, 72)},
        {"a table cut short", inFile(".ldb", [](std::string& bytes) { bytes.resize(bytes.size() / 2); })},
        {"a flipped bit in a log record", flip(".log", 20)},
        {"a flipped bit in a log record's length", flip(".log", 5)},
        {"a zeroed log record", zero(".log", 0, 32)},
        // The record is in the file to its end: zeros there were written as they are, or are damage.
        {"the end of the last change zeroed",
         inFile(".log", [](std::string& bytes) { std::fill(bytes.end() - 6, bytes.end(), '\0'); })},
        {"a flipped bit in a last change that ends in zeros",
         inFile(".log", [](std::string& bytes) { bytes[bytes.size() - 8] ^= 0x08; })},
        {"the live log missing", [](Files& files) { files.erase(FindFile(files, ".log")); }},
        {"a flipped bit in the MANIFEST", flip("MANIFEST-", 30)},
        {"a flipped bit in CURRENT", flip("CURRENT", 3)},
        {"CURRENT holding a NUL", inFile("CURRENT", [](std::string& bytes) { bytes[0] = '\0'; })},
        {"CURRENT naming the MANIFEST of the session before",
         [&](Files& files) {
             for (const std::string& name : {std::string("CURRENT"), FindFile(earlier, "MANIFEST-")})
                 files[name] = earlier.at(name);
         }},
    };
    for (const auto& [damage, apply] : cases)
    {
        Files damaged = leftover;
        apply(damaged);
        SaveFolder(File("_meta"), damaged);
        Save(File(".qzm"), snapshot);

        InChild([&] {
            const LogCapture log;
            Project project = Open();
            ASSERT_EQ(project.GetStatus(), PS_VALID) << damage << ": " << project.GetLastError();
            EXPECT_EQ(project.GetCitation(), "saved") << damage;
            const std::vector<fs::path> setAside = ProjectPaths(File(".qzg")).ListSetAside();
            ASSERT_EQ(setAside.size(), 1u) << damage;
            EXPECT_THAT(log.GetText(), HasSubstr("the changes made after that may be in " + setAside[0].string()));
            EXPECT_THAT(project.GetNotices(), testing::ElementsAre(HasSubstr(" is kept as " + setAside[0].string() +
                                                                             "; the project database "
                                                                             "is restored from " +
                                                                             File(".qzm").string() + ", saved at ")))
                << damage;
        });

        // Kept through the sessions after exactly as it was found.
        InChild([&] { Open().SetCitation("later"); });
        const std::vector<fs::path> setAside = ProjectPaths(File(".qzg")).ListSetAside();
        ASSERT_EQ(setAside.size(), 1u) << damage;
        EXPECT_TRUE(LoadFolder(setAside[0]) == damaged) << damage << ": not kept as it was";
        fs::remove_all(setAside[0]);
    }

    // Something else in place of the working copy is set aside as it is; the folder that a link leads to is left
    // alone.
    const fs::path elsewhere = File("_elsewhere");
    SaveFolder(elsewhere, leftover);
    const std::vector<std::pair<std::string, std::function<void()>>> standIns = {
        {"a file", [&] { Save(File("_meta"), "not a database"); }},
        {"a link that leads nowhere", [&] { fs::create_symlink(File("_missing"), File("_meta")); }},
        {"a link to a folder elsewhere", [&] { fs::create_symlink(elsewhere, File("_meta")); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(File("_meta").c_str(), 0644), 0); }},
    };
    for (const auto& [standIn, make] : standIns)
    {
        fs::remove_all(File("_meta"));
        Save(File(".qzm"), snapshot);
        make();
        const fs::file_type type = fs::symlink_status(File("_meta")).type();
        InChild([&] {
            Project project = Open();
            ASSERT_EQ(project.GetStatus(), PS_VALID) << standIn << ": " << project.GetLastError();
            EXPECT_EQ(project.GetCitation(), "saved") << standIn;
            const std::vector<fs::path> setAside = ProjectPaths(File(".qzg")).ListSetAside();
            ASSERT_EQ(setAside.size(), 1u) << standIn;
            EXPECT_EQ(fs::symlink_status(setAside[0]).type(), type) << standIn;
            EXPECT_THAT(project.GetNotices(), testing::ElementsAre(HasSubstr(" is kept as " + setAside[0].string())))
                << standIn;
        });
        EXPECT_TRUE(LoadFolder(elsewhere) == leftover) << standIn << ": the folder elsewhere changed";
        for (const fs::path& aside : ProjectPaths(File(".qzg")).ListSetAside())
            fs::remove(aside);
    }
    fs::remove_all(elsewhere);
}

// Beside a folder at LOG.old, LevelDB adds its info log to the file at LOG in place, and so, through a hard link, to
// the project's own snapshot, from which the project would then be restored empty.
TEST_F(CrashDeathTest, AWorkingCopyWhoseInfoLogIsAHardLinkToTheSnapshotIsSetAsideAndTheSnapshotKept)
{
    InChild([&] { Convert().SetCitation("saved"); });
    KillDuring({}, [&] { (new Project(Open()))->SetCitation("unsaved"); });
    const fs::path folder = File("_meta");
    fs::remove(folder / "LOG");
    fs::remove_all(folder / "LOG.old");
    fs::create_directory(folder / "LOG.old");
    fs::create_hard_link(File(".qzm"), folder / "LOG");
    const std::string snapshot = Load(File(".qzm"));

    InChild([&] {
        Project project = Open();
        ASSERT_EQ(project.GetStatus(), PS_VALID) << project.GetLastError();
        EXPECT_EQ(project.GetCitation(), "saved");
        EXPECT_EQ(ProjectPaths(File(".qzg")).ListSetAside().size(), 1u);
    });
    EXPECT_TRUE(Load(File(".qzm")) == snapshot) << "the snapshot was written to";
}

// As a crash in the middle of a write, or a power cut that zeroes what was being written, leaves it: the changes
// before are there, it says that the last one was cut short, and nothing is set aside.
TEST_F(CrashDeathTest, AWorkingCopyWhoseLastChangeIsCutShortKeepsTheChangesBefore)
{
    // The log is written in blocks of this size, and in pages of 4 KiB.
    constexpr size_t k_logBlock = 32768;
    constexpr size_t k_page = 4096;
    // In two fragments, the second of which begins the log's last block.
    const std::map<std::string, std::string> leftover = KillAfterALargeLastChange(k_logBlock + 5000);
    const std::string logName = FindFile(leftover, ".log");

    const struct
    {
        const char* cut;
        std::function<void(std::string&)> apply;
        bool keepsTheLast;
        const char* said;
    } cases[] = {
        {"the last change cut short", [](std::string& log) { log.resize(log.size() - 1000); }, false,
         "was cut short, as a crash leaves it, and is gone; the changes before it are kept"},
        // Zeros may stand in place of any number of changes.
        {"zeros after the last change", [](std::string& log) { log.append(8192, '\0'); }, true,
         "were cut short, as a crash leaves them, and are gone, with zeros in their place; how many is not known"},
        // A power cut that left the file's length and not what was written from a page of the last change on.
        {"zeros from within the last change over its last fragment",
         [&](std::string& log) { std::fill(log.end() - log.size() % k_logBlock - k_page, log.end(), '\0'); }, false,
         "were cut short, as a crash leaves them, and are gone, with zeros in their place; how many is not known"},
        {"zeros from a page within the last change's last fragment",
         [&](std::string& log) { std::fill(log.end() - log.size() % k_logBlock + k_page, log.end(), '\0'); }, false,
         "were cut short, as a crash leaves them, and are gone, with zeros in their place; how many is not known"},
        // The zeros before the page may be the change's own.
        {"zeros from a page within the last change's last fragment, after a zero of its own",
         [&](std::string& log) { std::fill(log.end() - log.size() % k_logBlock + k_page - 1, log.end(), '\0'); }, false,
         "were cut short, as a crash leaves them, and are gone, with zeros in their place; how many is not known"},
    };
    for (const auto& [cut, apply, keepsTheLast, said] : cases)
    {
        std::map<std::string, std::string> damaged = leftover;
        apply(damaged[logName]);
        SaveFolder(File("_meta"), damaged);

        InChild([&] {
            Project project = Open();
            EXPECT_EQ(project.GetCitation(), "unsaved") << cut;
            EXPECT_EQ(project.GetDBAccessor().HasKey("large"), keepsTheLast) << cut;
            EXPECT_THAT(ProjectPaths(File(".qzg")).ListSetAside(), testing::IsEmpty()) << cut;
            EXPECT_THAT(project.GetNotices(), testing::ElementsAre(HasSubstr(said))) << cut;
        });
        InChild([&] { EXPECT_THAT(Open().GetNotices(), testing::IsEmpty()) << cut; });
    }
}

// A crash while LevelDB makes a database leaves a MANIFEST without CURRENT, which holds no change: the project opens
// from its snapshot as if there were no working copy, and nothing is set aside or said. A folder that holds anything
// else as well, as a file manager's desktop.ini, is no leftover of LevelDB's alone: it is set aside as found, and said,
// and the project opens from its snapshot at this opening and every one after.
TEST_F(CrashDeathTest, AWorkingCopyThatLevelDBDidNotFinishMakingIsNoDamageAndOneThatHoldsMoreIsSetAsideAsFound)
{
    InChild([&] { Convert().SetCitation("saved"); });
    using Files = std::map<std::string, std::string>;
    const Files unmade = {{"MANIFEST-000001", std::string(41, '\0')}, {"000001.dbtmp", "MANIFEST-00"}};
    const Files desktopIni = {{"desktop.ini", "[.ShellClassInfo]\r\n"}};
    Files beside = unmade;
    beside.insert(desktopIni.begin(), desktopIni.end());
    const struct
    {
        const char* state;
        Files files;
        bool isSetAside;
    } cases[] = {
        {"what LevelDB left", unmade, false},
        {"a desktop.ini alone", desktopIni, true},
        {"a desktop.ini beside what LevelDB left", beside, true},
    };
    for (const auto& [state, files, isSetAside] : cases)
    {
        SaveFolder(File("_meta"), files);
        for (int opening = 0; opening < 2; ++opening)
            InChild([&] {
                Project project = Open();
                ASSERT_EQ(project.GetStatus(), PS_VALID) << state << ": " << project.GetLastError();
                EXPECT_EQ(project.GetCitation(), "saved") << state;
                const std::vector<fs::path> setAside = ProjectPaths(File(".qzg")).ListSetAside();
                ASSERT_EQ(setAside.size(), isSetAside ? 1u : 0u) << state;
                if (isSetAside && opening == 0)
                    EXPECT_THAT(project.GetNotices(),
                                testing::ElementsAre(HasSubstr("_meta holds no finished database, and files that are "
                                                               "not the database's; it is kept as " +
                                                               setAside[0].string() +
                                                               ", as it was found, and the "
                                                               "project database is restored from")))
                        << state;
                else
                    EXPECT_THAT(project.GetNotices(), testing::IsEmpty()) << state;
            });
        EXPECT_FALSE(fs::exists(ProjectPaths::Temporary(File("_meta")))) << state;
        for (const fs::path& aside : ProjectPaths(File(".qzg")).ListSetAside())
        {
            EXPECT_TRUE(LoadFolder(aside) == files) << state << ": not kept as found";
            fs::remove_all(aside);
        }
    }
}

// The restore that takes the place of a damaged working copy fails for want of room or file handles at any step: the
// copy is set aside only once the database is restored without it, and whatever is set aside is named by the opening
// that moved it, refused or not.
TEST_F(CrashDeathTest, ADamagedWorkingCopyIsNamedByTheOpeningThatSetsItAsideWhateverFailsAfter)
{
    InChild([&] {
        Project project = Convert();
        project.SetCitation("saved");
        project.GetDBAccessor().PutRaw("notes", std::string(20'000, 'n'));
    });
    KillDuring({}, [&] { (new Project(Open()))->SetCitation("unsaved"); });
    std::map<std::string, std::string> damaged = LoadFolder(File("_meta"));
    damaged[FindFile(damaged, ".log")][20] ^= 0x08;
    const std::string snapshot = Load(File(".qzm"));
    const ProjectPaths paths(File(".qzg"));

    const auto openFolders = [] {
        return static_cast<rlim_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
    };
    struct Limit
    {
        int resource;
        rlim_t most;
    };
    std::vector<Limit> limits = {{RLIMIT_FSIZE, 5000}};
    for (rlim_t more = 0; more < 12; ++more)
        limits.push_back({RLIMIT_NOFILE, more});
    for (const auto& [resource, most] : limits)
    {
        SCOPED_TRACE(resource == RLIMIT_FSIZE ? "files of at most " + std::to_string(most) + " bytes"
                                              : std::to_string(most) + " more files open");
        SaveFolder(File("_meta"), damaged);
        Save(File(".qzm"), snapshot);
        InChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit previous;
            getrlimit(resource, &previous);
            const rlimit limit{resource == RLIMIT_NOFILE ? openFolders() + most : most, previous.rlim_max};
            setrlimit(resource, &limit);
            Project project = Open();
            std::vector<std::string> said = project.GetNotices();
            said.push_back(project.GetLastError());
            setrlimit(resource, &previous);

            for (const fs::path& aside : paths.ListSetAside())
                EXPECT_THAT(said, testing::Contains(HasSubstr(aside.string()))) << "moved without a word";
            if (project.GetStatus() == PS_VALID)
            {
                EXPECT_EQ(project.GetCitation(), "saved");
            }
            else if (paths.ListSetAside().empty())
            {
                EXPECT_TRUE(LoadFolder(File("_meta")) == damaged) << project.GetLastError();
            }
        });
        InChild([&] {
            Project project = Open();
            ASSERT_EQ(project.GetStatus(), PS_VALID) << project.GetLastError();
            EXPECT_EQ(project.GetCitation(), "saved");
        });
        const std::vector<fs::path> setAside = paths.ListSetAside();
        ASSERT_EQ(setAside.size(), 1u);
        EXPECT_TRUE(LoadFolder(setAside[0]) == damaged) << "not kept as it was";
        EXPECT_FALSE(fs::exists(ProjectPaths::Temporary(File("_meta"))));
        fs::remove_all(setAside[0]);
    }
}

// A cut log is recovered in place, so the notice is said by the opening that recovered it, even where that opening is
// then refused: the next one finds nothing to say. Root could write anyway, so the refusal runs as an ordinary user.
TEST_F(CrashDeathTest, ALastChangeCutShortIsSaidByAnOpeningRefusedAfterTheRecovery)
{
    const std::map<std::string, std::string> cut = CutTheLastChangeShort();
    SaveFolder(File("_meta"), cut);

    chmod(File(".qzg").c_str(), 0444);
    chmod(File(".qzg").parent_path().c_str(), 0555);
    InChild([&] {
        ASSERT_TRUE(BecomeOrdinaryUser());
        Project project = Open();
        ASSERT_EQ(project.GetStatus(), PS_INVALID);
        EXPECT_THAT(project.GetLastError(), HasSubstr("cannot be written to"));
        EXPECT_THAT(project.GetNotices(), testing::ElementsAre(HasSubstr("was cut short, as a crash leaves it")));
    });
    chmod(File(".qzg").parent_path().c_str(), 0755);
    chmod(File(".qzg").c_str(), 0644);
    InChild([&] { EXPECT_EQ(Open().GetCitation(), "unsaved"); });
}

// A cut log is said by the opening that recovered it in place, also where a step after the recovery fails, and only
// once it is recovered: one that the recovery could not write is found again, and said, by the next opening.
TEST_F(CrashDeathTest, ALastChangeCutShortIsSaidOnlyOnceRecoveredAndThenWhateverFailsAfter)
{
    const std::map<std::string, std::string> cut = CutTheLastChangeShort();

    const auto said = testing::ElementsAre(HasSubstr("was cut short, as a crash leaves it"));
    const struct
    {
        const char* when;
        FillingDisk::Fills fills;
        bool isRecovered;
    } cases[] = {
        {"a disk full before the recovery", FillingDisk::Fills::AtOnce, false},
        {"a disk that fills once the recovery is done", FillingDisk::Fills::OnceCURRENTIsReplaced, true},
    };
    for (const auto& [when, fills, isRecovered] : cases)
    {
        SaveFolder(File("_meta"), cut);
        InChild([&] {
            FillingDisk disk(fills);
            leveldb::Options options;
            options.env = &disk;
            Database database;
            EXPECT_THROW(database.Open(ProjectPaths(File(".qzg")), options, std::nullopt), std::runtime_error) << when;
            if (isRecovered)
            {
                EXPECT_THAT(database.GetNotices(), said) << when;
            }
            else
            {
                EXPECT_THAT(database.GetNotices(), testing::IsEmpty()) << when;
            }
        });
        InChild([&] {
            Project project = Open();
            EXPECT_EQ(project.GetCitation(), "unsaved") << when;
            if (isRecovered)
            {
                EXPECT_THAT(project.GetNotices(), testing::IsEmpty()) << when;
            }
            else
            {
                EXPECT_THAT(project.GetNotices(), said) << when;
            }
        });
    }
}

// The first block is read on opening; a machine short of the memory for it is no fault of the file.
TEST_F(CrashDeathTest, TooLittleMemoryForTheFirstBlockIsSaidAsSuch)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "The instrumented allocator stops for good when its address space runs out";
#endif
    constexpr glm::ivec3 k_largeBlock{512, 512, 64};
    {
        Project project = CreateProject(m_folder, "cells");
        project.Init(UINT16, SingleChannel, k_largeBlock, 1, 0);
        ASSERT_TRUE(project.WriteBlock(Raster::ConstructEmpty(Raster::R16, k_largeBlock), 0, 0));
        project.FinilizeConversion();
    }
    InChild([&] {
        // Room for all that opening needs but the block's 32 MiB.
        const rlimit limit{FewThreads::GetAddressSpace() + (16 << 20), RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        const std::string refusal = Open().GetLastError();
        EXPECT_THAT(refusal, HasSubstr("There is not enough memory here to read its blocks."));
        EXPECT_THAT(refusal, testing::Not(HasSubstr("header")));
    });
    EXPECT_EQ(Open().GetStatus(), PS_VALID);
}

// A disk that fails to give the first block is said in the system's words, not blamed on the header.
TEST_F(CrashDeathTest, AFirstBlockThatCannotBeReadIsSaidInTheSystemsWords)
{
    Convert();
    const uint64_t root = BlockFile(File(".qzg"), Platform::RandomAccessFile::Mode::Read).GetOffset(0, 0);
    InChild([&] {
        FailReadsAt(root, sizeof(RecordHeader));
        EXPECT_EQ(Open().GetLastError(),
                  DescribeOpenFailure(File(".qzg"), "Can not read " + File(".qzg").string() + ": Input/output error"));
    });
    EXPECT_EQ(Open().GetStatus(), PS_VALID);
}

TEST_F(DurabilityTest, AConversionWithAFailedWriteNeverPassesForComplete)
{
    {
        Project project = Begin(4);
        {
            const FileSizeLimit limit(3000);
            for (int frame = 0; frame < 4; ++frame)
                for (int node = 0; node < k_nodeCount; ++node)
                    project.AddBlock(MakeBlock(frame, node), frame, node, {}, false);
            project.Wait();
        }
        project.FinilizeConversion();
        EXPECT_EQ(project.GetStatus(), PS_INVALID);
        EXPECT_THAT(project.GetLastError(), HasSubstr("Can not write"));
    }
    EXPECT_THAT(Open().GetLastError(), HasSubstr("conversion is unfinished"));
}

TEST_F(DurabilityTest, AFullDiskCostsOnlyTheFrameBeingAppended)
{
    {
        Project project = Convert();
        const FileSizeLimit limit(fs::file_size(File(".qzg")) + 500);
        EXPECT_FALSE(WriteFrame(project, 1));
        EXPECT_FALSE(project.CommitFrames(2));
    }
    Project project = Open();
    EXPECT_EQ(project.GetFrameCount(), 1);
    EXPECT_TRUE(WriteFrame(project, 1) && project.CommitFrames(2));
    EXPECT_TRUE(ShowsFrame(project, 0, 0) && ShowsFrame(project, 1, 1));
}

TEST_F(DurabilityTest, TheWorkingCopyStaysWhenTheSnapshotCannotBeWritten)
{
    {
        std::optional<Project> project = Convert();
        project->SetCitation("a week of work");
        const FileSizeLimit limit(10);
        project.reset();
    }
    EXPECT_TRUE(fs::exists(File("_meta")));
    EXPECT_EQ(Open().GetCitation(), "a week of work");
}

TEST_F(DurabilityTest, ALostOrDamagedSnapshotComesBackFromTheBackup)
{
    Convert().SetCitation("older");
    Open().SetCitation("newer");
    const std::string snapshot = Load(File(".qzm"));
    const std::string backup = Load(File(".bak"));

    fs::remove(File(".qzm"));
    EXPECT_EQ(Open().GetCitation(), "older");
    EXPECT_TRUE(fs::exists(File(".qzm")));

    static std::string log;
    const auto sink = std::exchange(LoggingFunc, [](const char* format, va_list arguments) {
        char text[4096];
        std::vsnprintf(text, sizeof text, format, arguments);
        log += text;
    });
    const ProjectPaths paths(File(".qzg"));
    for (size_t position = 0; position < snapshot.size(); position += 7)
    {
        std::string damaged = snapshot;
        damaged[position] ^= 0x10;
        Save(File(".qzm"), damaged);
        Save(File(".bak"), backup);
        log.clear();
        std::string citation;
        std::vector<std::string> notices;
        {
            Project opened = Open();
            citation = opened.GetCitation();
            notices = opened.GetNotices();
        }
        ASSERT_THAT(citation, testing::AnyOf("older", "newer")) << position;
        ASSERT_EQ(Load(File(".bak")), backup);
        if (citation == "newer")
        {
            EXPECT_THAT(notices, testing::IsEmpty()) << position;
            continue;
        }

        // Kept beside the project, said so, and never overwritten by the sessions after.
        const std::vector<fs::path> setAside = paths.ListSetAside();
        ASSERT_EQ(setAside.size(), 1u) << position;
        EXPECT_EQ(Load(setAside[0]), damaged);
        EXPECT_THAT(log,
                    HasSubstr("W: " + File(".qzm").string() + " is damaged and is kept as " + setAside[0].string() +
                              "; the project database is restored from " + File(".bak").string()));
        EXPECT_THAT(notices, testing::ElementsAre(HasSubstr(setAside[0].string()))) << position;
        Open().SetCitation("later");
        Open().SetCitation("latest");
        EXPECT_EQ(Load(setAside[0]), damaged);
        EXPECT_EQ(Open().GetCitation(), "latest");
        fs::remove(setAside[0]);
    }
    LoggingFunc = sink;
}

TEST_F(DurabilityTest, ATruncatedFileIsWholeOrInvalid)
{
    Convert(2);
    const std::string whole = Load(File(".qzg"));
    int rebuilt = 0;
    for (size_t size = 0; size < whole.size(); size += 97)
    {
        Save(File(".qzg"), whole.substr(0, size));
        Project project = Open();
        if (project.GetStatus() == PS_INVALID)
            continue;
        ASSERT_TRUE(ShowsFrame(project, 0, 0) && ShowsFrame(project, 1, 1)) << size;
        EXPECT_EQ(project.GetProjectHash(), std::string(256, '\0'));
        EXPECT_THAT(project.GetNotices(), testing::ElementsAre(HasSubstr("so its index is rebuilt from its blocks")));
        ++rebuilt;
    }
    EXPECT_GE(rebuilt, 5);
}

TEST_F(DurabilityTest, AMutatedFileNeverCrashesTheReader)
{
    Convert(2);
    const std::string whole = Load(File(".qzg"));
    for (size_t round = 0; round < 200; ++round)
    {
        // The headers and the index get more than their share.
        std::string mutated = whole;
        const size_t position = round < 56 ? round : round % 2 ? whole.size() - 256 - m_random() % 280 : m_random();
        mutated[position % whole.size()] = static_cast<char>(m_random());
        Save(File(".qzg"), mutated);

        Project project = Open();
        for (int slot = 0; project.GetStatus() == PS_VALID && slot < 2 * k_nodeCount; ++slot)
        {
            const Raster block = project.GetBlockSynchronous(slot / k_nodeCount, slot % k_nodeCount, {}, false);
            ASSERT_TRUE(!block.Valid() || block.GetSize() == project.GetBlockSize());
        }
    }
}
} // namespace
