#include "pacs/dicomquery.h"

#include "configsettings/configmanager.h"
#include "pacs/dicomnetwork.h"
#include "pacs/dicomstore.h"
#include "support/data/childprocess.h"
#include "support/data/dicomarchive.h"
#include "support/data/jsontext.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/logger.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/oflog/spi/logevent.h>
#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <csignal>
#include <fstream>
#include <future>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>

namespace bfs = boost::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::Optional;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

namespace
{
using namespace DicomArchives;

constexpr auto k_startTimeout = std::chrono::seconds(30);
/// As many as each kept the store from everyone else in turn, when it served one association at a time.
constexpr int k_stalledPeers = 50;
/// Beyond the associations that the store serves side by side and the connections that its port holds waiting.
constexpr int k_reconnectingPeers = 120;

const std::string k_root = "1.2.826.0.1.3680043.2.1125";
const std::string k_janesCT = k_root + ".1", k_janesMR = k_root + ".2", k_ricksCT = k_root + ".3";

size_t ThreadCount() { return std::distance(bfs::directory_iterator("/proc/self/task"), bfs::directory_iterator()); }

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

/// The connections that a port of the test's network found no room to wait in, as the system counts them.
long ListenOverflows()
{
    std::ifstream netstat("/proc/self/net/netstat");
    for (std::string names, values; std::getline(netstat, names) && std::getline(netstat, values);)
    {
        std::istringstream nameWords(names), valueWords(values);
        for (std::string name, value; nameWords >> name && valueWords >> value;)
            if (name == "ListenOverflows")
                return std::stol(value);
    }
    ADD_FAILURE() << "the system does not count the connections that found no room";
    return 0;
}

/// What the DICOM toolkit's loggers say, for as long as it lives.
class ToolkitLog : public dcmtk::log4cplus::Appender
{
public:
    ToolkitLog() { dcmtk::log4cplus::Logger::getRoot().addAppender(dcmtk::log4cplus::SharedAppenderPtr(this)); }
    ~ToolkitLog() override { destructorImpl(); }
    /// Ends its life: the toolkit holds the last reference.
    void Detach() { dcmtk::log4cplus::Logger::getRoot().removeAppender(dcmtk::log4cplus::SharedAppenderPtr(this)); }

    std::string GetText() const
    {
        const std::scoped_lock lock(m_mutex);
        return m_text;
    }
    void close() override {}

protected:
    void append(const dcmtk::log4cplus::spi::InternalLoggingEvent& event) override
    {
        const std::scoped_lock lock(m_mutex);
        m_text += std::string(event.getMessage().c_str()) + "\n";
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

class Pacs : public testing::Test
{
protected:
    Pacs()
    {
        ConfigManager::SetPersistent(false);
        ConfigManager::SetStringVariable("aeTitle", k_ownTitle);
    }
    ~Pacs() override { m_log->Detach(); }

    static std::vector<std::string> Names(const std::vector<DicomEntry>& studies)
    {
        std::vector<std::string> names;
        for (const DicomEntry& study : studies)
            names.push_back(study.name + " " + study.id + " " + study.studyID);
        return names;
    }

    static bfs::path RetrieveFolder() { return ZR::FileSystem::GetAbsolutePath("TempDCM", ZR::Location::LocalAppData); }
    static std::vector<std::string> FilesIn(const bfs::path& folder)
    {
        std::vector<std::string> names;
        if (bfs::is_directory(folder))
            for (const bfs::directory_entry& file : bfs::directory_iterator(folder))
                names.push_back(file.path().filename().string());
        return names;
    }
    static std::vector<std::string> Retrieved() { return FilesIn(RetrieveFolder()); }
    /// An empty folder "received" for a store, alone in a folder of the test's own: the tests of one run share their
    /// working folder, and what one test's store keeps must not be found by the next.
    static bfs::path StoreFolder()
    {
        const bfs::path own = bfs::current_path() / testing::UnitTest::GetInstance()->current_test_info()->name();
        bfs::remove_all(own);
        bfs::create_directories(own / "received");
        return own / "received";
    }

    /// The appender is shared with the toolkit's root logger, which deletes it.
    ToolkitLog* m_log = new ToolkitLog;
    DICOMQuery m_query;
};

/// A peer of tests/support/services/dicompeer.py that answers every association badly, as `mode` says, while it
/// lives; `more` are the mode's own arguments.
class BadArchive
{
public:
    explicit BadArchive(const std::string& mode, const std::vector<std::string>& more = {})
    {
        const bfs::path portFile = bfs::absolute("bad-archive-" + mode);
        // The port of an archive of the same mode before this one is none of this one's.
        bfs::remove(portFile);
        std::vector<std::string> command = TestService("dicompeer.py");
        command.insert(command.end(), {"archive", mode, portFile.string()});
        command.insert(command.end(), more.begin(), more.end());
        m_child = StartProcess(command);
        const auto deadline = std::chrono::steady_clock::now() + k_startTimeout;
        while (!bfs::exists(portFile) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_info = {mode, k_archiveTitle, "127.0.0.1", ZR::ReadWholeFile(portFile).value_or("")};
    }
    ~BadArchive()
    {
        kill(m_child, SIGTERM);
        waitpid(m_child, nullptr, 0);
    }
    BadArchive(const BadArchive&) = delete;
    BadArchive& operator=(const BadArchive&) = delete;

    const DicomServerInfo& GetInfo() const { return m_info; }

private:
    pid_t m_child;
    DicomServerInfo m_info;
};

/// A peer of tests/support/services/dicompeer.py that connects `count` times to the store at `port` as soon as it
/// listens and falls silent there, as `mode` says, until the store cuts it off; or, `again`, connects anew each time.
/// It calls as SILENT, or, `titleEach`, from a title of its own on each connection: T00000, T00001 and so on.
/// `instance` is the file that a mode which stores an instance first sends.
class SilentPeer
{
public:
    enum Reconnection
    {
        once,
        again
    };
    enum Titles
    {
        silent,
        titleEach
    };

    SilentPeer(const std::string& mode, int port, int count = 1, Reconnection reconnection = once,
               Titles titles = silent, const bfs::path& instance = {})
        : m_stateFile(bfs::absolute("silent-peer-" + mode))
    {
        bfs::remove(m_stateFile);
        std::vector<std::string> command = TestService("dicompeer.py");
        command.insert(command.end(), {"stall", mode, std::to_string(port), k_ownTitle, m_stateFile.string(),
                                       std::to_string(count), reconnection == again ? "again" : "once"});
        if (titles == titleEach || !instance.empty())
            command.push_back(titles == titleEach ? "each" : "silent");
        if (!instance.empty())
            command.push_back(instance.string());
        m_child = StartProcess(command);
        WaitFor({"connecting", "silent"});
    }
    ~SilentPeer()
    {
        if (HasEnded())
            return;
        kill(m_child, SIGTERM);
        waitpid(m_child, nullptr, 0);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    /// Whether the store has closed the connection and the peer has ended, waiting up to `patience` for it.
    bool HasEnded(std::chrono::milliseconds patience = {})
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!m_hasEnded)
        {
            m_hasEnded = waitpid(m_child, nullptr, WNOHANG) == m_child;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_hasEnded;
    }

    /// Until the peer has fallen silent on every connection, or has ended.
    void WaitUntilSilent() { WaitFor({"silent"}); }

private:
    void WaitFor(const std::set<std::string>& states)
    {
        const auto deadline = std::chrono::steady_clock::now() + k_startTimeout;
        while (!states.contains(ZR::ReadWholeFile(m_stateFile).value_or("")) && !HasEnded() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    bfs::path m_stateFile;
    pid_t m_child;
    bool m_hasEnded = false;
};

/// The command of tests/support/services/dicompeer.py that offers one instance to the store at `port`, calling from
/// `calling`, after a pause of `holdSeconds` once the association is accepted.
std::vector<std::string> HoldingStoreCommand(int port, const bfs::path& instance, const std::string& calling,
                                             uint32_t holdSeconds)
{
    std::vector<std::string> command = TestService("dicompeer.py");
    command.insert(command.end(), {"store", "hold", std::to_string(port), k_ownTitle, instance.string(), calling,
                                   std::to_string(holdSeconds)});
    return command;
}

/// A store that awaits Jane's CT from the archive while strangers, calling as SILENT and connecting anew each time they
/// are cut off, keep every association that it serves taken.
struct CrowdedStore
{
    explicit CrowdedStore(const bfs::path& folder)
        : store({uint16_t(port), k_ownTitle, folder, k_janesCT, k_archiveTitle})
    {
        EXPECT_TRUE(store.Start());
        strangers.emplace("idle", port, k_reconnectingPeers, SilentPeer::again);
        strangers->WaitUntilSilent();
    }

    const StudySet studies{"studies"};
    /// An instance of the study that the store awaits.
    const bfs::path instance = studies.folder / (studies.GetInstances(k_janesCT, false).at(0) + ".dcm");
    const int port = FreePort();
    DicomStore store;
    std::optional<SilentPeer> strangers;
};

class EveryArchive : public Pacs, public testing::WithParamInterface<const Program*>
{
protected:
    StudySet m_studies{"studies"};
    Archive m_archive{*GetParam(), m_studies};
};
} // namespace

TEST_P(EveryArchive, FindsStudiesByTheirFilter)
{
    EXPECT_THAT(
        Names(m_query.Query(m_archive.GetInfo(), {})),
        UnorderedElementsAre("Doe^Jane P1 " + k_janesCT, "Doe^Jane P1 " + k_janesMR, "Roe^Rick P2 " + k_ricksCT));
    EXPECT_THAT(Names(m_query.Query(m_archive.GetInfo(), {.id = "P1"})),
                UnorderedElementsAre("Doe^Jane P1 " + k_janesCT, "Doe^Jane P1 " + k_janesMR));
    EXPECT_THAT(Names(m_query.Query(m_archive.GetInfo(), {.name = "Roe*"})), ElementsAre("Roe^Rick P2 " + k_ricksCT));
    const std::vector<DicomEntry> described = m_query.Query(m_archive.GetInfo(), {.id = "P2"});
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0].studyDate + " " + described[0].studyDescription, "20240307 CT of the head");
    if (GetParam()->searchesByModality)
    {
        EXPECT_THAT(Names(m_query.Query(m_archive.GetInfo(), {.id = "P1", .modality = "MR"})),
                    ElementsAre("Doe^Jane P1 " + k_janesMR));
    }
}

TEST_P(EveryArchive, RetrievesExactlyTheChosenStudyAsItWasStored)
{
    ZR::FileSystem::OpenFile("TempDCM/left-over", ZR::IFile::FILE_WRITE, ZR::Location::LocalAppData);
    testing::internal::CaptureStdout();
    m_query.Load(m_archive.GetInfo(), "P1", k_janesCT);
    const std::string progress = testing::internal::GetCapturedStdout();
    EXPECT_THAT(m_log->GetText(),
                testing::AllOf(HasSubstr("Sub-Association Received"),
                               HasSubstr("Received Final Move Response (Success)"), HasSubstr("Releasing Association"),
                               testing::Not(HasSubstr("Aborting Association"))));
    const std::vector<std::string> sent = m_studies.GetInstances(k_janesCT, GetParam()->sendsCompressed);
    std::vector<std::string> expected;
    for (const std::string& uid : sent)
        expected.push_back("CT." + uid);
    ASSERT_THAT(Retrieved(), UnorderedElementsAreArray(expected));
    EXPECT_THAT(progress, testing::MatchesRegex("(RECV: \\.+.){" + std::to_string(sent.size()) + "}"))
        << "each store's progress, with the progress logger at the information level";

    std::set<std::string> syntaxes;
    for (const std::string& uid : sent)
    {
        const Json::Value read = ReadWithPython("dicom", RetrieveFolder() / ("CT." + uid));
        EXPECT_EQ(read, m_studies.manifest[uid]) << "UIDs, transfer syntax and pixel data of " << uid;
        syntaxes.insert(read["transfer_syntax"].asString());
    }
    if (GetParam()->sendsCompressed)
    {
        EXPECT_THAT(syntaxes, ElementsAre(k_explicitLittleEndian, k_losslessJpeg))
            << "the lossless JPEG instance arrives as it was stored";
    }

    OFLogger progressLog = OFLog::getLogger("dcmtk.apps.movescu.progress");
    progressLog.setLogLevel(OFLogger::WARN_LOG_LEVEL);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_query.Retrieve(m_archive.GetInfo(), "P1", k_janesMR), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no progress at another level";
    progressLog.setLogLevel(dcmtk::log4cplus::NOT_SET_LOG_LEVEL);
    EXPECT_THAT(Retrieved(), ElementsAre("MR." + m_studies.GetInstances(k_janesMR).at(0)))
        << "the earlier retrieve is gone";
}

TEST_P(EveryArchive, AnArchiveThatCannotBeReachedGivesNothing)
{
    const std::string reachable = m_archive.GetInfo().port;
    for (const std::string& port : {std::string("x"), std::string("70000"), reachable + "x", " " + reachable})
    {
        DicomServerInfo bad = m_archive.GetInfo();
        bad.port = port;
        EXPECT_TRUE(m_query.Query(bad, {}).empty()) << port;
        EXPECT_THAT(m_query.Retrieve(bad, "P1", k_janesMR), testing::Optional("Could not load study " + k_janesMR +
                                                                              " from 127.0.0.1. Not a port from 1 to "
                                                                              "65535: " +
                                                                              port + "."))
            << port;
        EXPECT_TRUE(Retrieved().empty()) << port;
        EXPECT_THAT(m_log->GetText(), HasSubstr("Not a port from 1 to 65535: " + port));
    }
    m_archive.Stop();
    EXPECT_TRUE(m_query.Query(m_archive.GetInfo(), {}).empty());
    EXPECT_NE(m_query.Retrieve(m_archive.GetInfo(), "P1", k_janesMR), std::nullopt);
    EXPECT_TRUE(Retrieved().empty());
    EXPECT_THAT(m_log->GetText(), HasSubstr("Unable to negotiate association"));
}

/// A study that the archive does not hold fails; so does one asked for under another patient, where the archive
/// looks for it under that patient and sends nothing, and where it sends the study anyway, the retrieve succeeds.
TEST_P(EveryArchive, ARetrieveThatBringsNoInstanceOfTheStudyFails)
{
    const std::string unheld = k_root + ".9";
    EXPECT_THAT(m_query.Retrieve(m_archive.GetInfo(), "P1", unheld),
                Optional(HasSubstr("Could not load study " + unheld + " from 127.0.0.1. ")));
    EXPECT_TRUE(Retrieved().empty());
    const std::optional<std::string> failure = m_query.Retrieve(m_archive.GetInfo(), "P2", k_janesMR);
    EXPECT_EQ(failure.has_value(), Retrieved().empty()) << failure.value_or("the retrieve succeeded");
}

INSTANTIATE_TEST_SUITE_P(, EveryArchive, testing::Values(&k_toolkitArchive, &k_orthanc),
                         [](const auto& info) { return std::string(info.param->name); });

TEST(DicomNetwork, APortIsAWholeDecimalNumberFrom1To65535)
{
    const std::vector<std::pair<std::string, std::optional<uint16_t>>> cases = {
        {"104", 104},           {"65535", 65535},       {"104x", std::nullopt},
        {"", std::nullopt},     {" 104", std::nullopt}, {"104 ", std::nullopt},
        {"+104", std::nullopt}, {"0", std::nullopt},    {"65536", std::nullopt},
        {"-1", std::nullopt},   {"1e3", std::nullopt},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(DicomNetwork::ParsePort(text), port) << '"' << text << '"';
}

TEST_F(Pacs, ABadArchiveGivesNoStudies)
{
    DicomServerInfo nobody = {"nobody", k_archiveTitle, "127.0.0.1", std::to_string(FreePort())};
    for (const std::string& port : {nobody.port, std::string("x"), std::string("70000"), std::string("0")})
    {
        nobody.port = port;
        EXPECT_TRUE(m_query.Query(nobody, {}).empty()) << port;
    }
    nobody.port = "104";
    nobody.host = std::string(300, 'h');
    EXPECT_TRUE(m_query.Query(nobody, {}).empty());
    EXPECT_THAT(m_log->GetText(), HasSubstr("The archive's host name is too long for an association"));
}

/// A search that the archive ends with a failure, or with a cancel that was never asked for, gives nothing, as every
/// other failed search does: the studies that came before may be only some of those that match.
TEST_F(Pacs, AnArchiveThatAnswersBadlyGivesWhatItSentWholeOrNothing)
{
    struct Case
    {
        const char* mode;
        const char* logged;
        size_t studies;
    };
    for (const Case& c : {Case{"cut-association", "Unable to negotiate association", 0},
                          Case{"huge-pdu", "Unable to negotiate association", 0},
                          Case{"not-dicom", "Unable to negotiate association", 0},
                          Case{"cut-identifier", "Unable to retrieve all studies", 0},
                          Case{"huge-element", "Unable to retrieve all studies", 0},
                          Case{"wrong-response", "Unable to retrieve all studies", 0},
                          Case{"search-out-of-resources",
                               "Unable to retrieve all studies: the archive ended the search with the status A700 "
                               "(Refused: OutOfResources)",
                               0},
                          Case{"search-unable-to-process",
                               "Unable to retrieve all studies: the archive ended the search with the status C000 "
                               "(Failed: UnableToProcess)",
                               0},
                          Case{"search-cancelled",
                               "Unable to retrieve all studies: the archive cancelled the search, which was not "
                               "asked for",
                               0},
                          Case{"long-values", "There are 3 studies available", 3}})
    {
        const BadArchive archive(c.mode);
        const std::vector<DicomEntry> studies = m_query.Query(archive.GetInfo(), {});
        EXPECT_EQ(studies.size(), c.studies) << c.mode;
        EXPECT_THAT(m_log->GetText(), HasSubstr(c.logged)) << c.mode;
        m_query.Load(archive.GetInfo(), "P1", "1.2.3.4");
        EXPECT_TRUE(Retrieved().empty()) << c.mode;
    }
}

/// The reason tells the user what to look at: the archive's title and what it knows of this system, its host and
/// port, or the program that answers at that port.
TEST_F(Pacs, ARetrieveWithoutAnAssociationSaysWhy)
{
    for (const auto& [mode, meaning] :
         {std::pair{"rejected", "the archive rejected it, so its title may not be ARCHIVE, or it may not know this "
                                "system as TEVORAN (DUL Association Rejected)."},
          {"not-dicom", "what answers at @ does not speak DICOM, so the archive's port may be wrong (Unrecognized PDU "
                        "type: 48)."},
          {"", "nothing answers at @, so the archive's host or port may be wrong (TCP Initialization Error: "
               "Connection refused)."}})
    {
        std::optional<BadArchive> archive;
        if (*mode)
            archive.emplace(mode);
        const DicomServerInfo info =
            archive ? archive->GetInfo()
                    : DicomServerInfo{"nobody", k_archiveTitle, "127.0.0.1", std::to_string(FreePort())};
        std::string reason = meaning;
        if (const size_t at = reason.find('@'); at != std::string::npos)
            reason.replace(at, 1, "127.0.0.1:" + info.port);
        EXPECT_THAT(m_query.Retrieve(info, "P1", k_janesCT),
                    Optional("Could not load study " + k_janesCT +
                             " from 127.0.0.1. No association with the archive could be made: " + reason))
            << mode;
    }
}

TEST_F(Pacs, AMoveThatEndsWithNothingSentFailsTheRetrieve)
{
    for (const auto& [mode, reason] :
         {std::pair{"moved-nothing", "The archive found no instance of the study under that patient to send."},
          {"counted-nothing", "No instance of the study was stored: the store wrote 0 of the 2 instances that the "
                              "archive counts."},
          {"cancelled", "The archive cancelled the move, which was not asked for; the archive counts no instance, "
                        "and the store wrote 0."}})
    {
        const BadArchive archive(mode);
        EXPECT_THAT(m_query.Retrieve(archive.GetInfo(), "P1", k_janesCT),
                    Optional("Could not load study " + k_janesCT + " from 127.0.0.1. " + reason))
            << mode;
    }
}

/// An archive that counts more instances than the store wrote sent the rest to another store under this system's
/// title: what came is kept, and the retrieve says that the study did not all come.
TEST_F(Pacs, AMoveThatCountsMoreInstancesThanWereStoredFailsTheRetrieve)
{
    const StudySet studies("studies");
    const std::string sent = studies.GetInstances(k_janesCT, false).at(0);
    const BadArchive archive("sent-part",
                             {std::to_string(k_storePort), k_ownTitle, (studies.folder / (sent + ".dcm")).string()});
    EXPECT_THAT(m_query.Retrieve(archive.GetInfo(), "P1", k_janesCT),
                Optional("Could not load study " + k_janesCT +
                         " from 127.0.0.1. Not every instance of the study was stored: the store wrote 1 of the 2 "
                         "instances that the archive counts."));
    EXPECT_THAT(Retrieved(), ElementsAre("CT." + sent));
}

/// Each call gives up once the archive has been silent for its timeout, rather than wait once more to end the
/// association.
TEST_F(Pacs, AnArchiveThatFallsSilentHoldsACallForOneTimeout)
{
    const BadArchive archive("silent");
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto call) {
        const Clock::time_point start = Clock::now();
        call();
        return Clock::now() - start;
    };
    std::future<Clock::duration> querying = std::async(
        std::launch::async, [&] { return timed([&] { EXPECT_TRUE(m_query.Query(archive.GetInfo(), {}).empty()); }); });
    const Clock::duration loading =
        timed([&] { EXPECT_NE(m_query.Retrieve(archive.GetInfo(), "P1", k_janesCT), std::nullopt); });
    const auto bound = std::chrono::seconds(DicomNetwork::k_timeoutSeconds * 3 / 2);
    EXPECT_LT(loading, bound);
    EXPECT_LT(querying.get(), bound);
    EXPECT_EQ(Occurrences(m_log->GetText(), "The archive said nothing for 30 s: closing the connection"), 2u);
    EXPECT_THAT(m_log->GetText(), Not(HasSubstr("Sending C-FIND Request"))) << "nothing more asked of it";
}

TEST_F(Pacs, AnInstanceCutShortOrTooLongKeepsNothingAndTheStoreGoesOn)
{
    const StudySet studies("studies");
    const int port = FreePort();
    const bfs::path folder = StoreFolder();
    const bfs::path file = studies.folder / (studies.GetInstances(k_janesCT).at(0) + ".dcm");
    DicomStore store({uint16_t(port), k_ownTitle, folder, k_janesCT});
    ASSERT_TRUE(store.Start());
    for (const char* mode : {"cut-data-set", "cut-header", "stray-delimiter", "huge-element", "cut-pdu"})
    {
        std::vector<std::string> command = TestService("dicompeer.py");
        command.insert(command.end(), {"store", mode, std::to_string(port), k_ownTitle, file.string()});
        EXPECT_EQ(RunToCompletion(command), 0) << mode;
        EXPECT_TRUE(bfs::is_empty(folder)) << mode;
        EXPECT_EQ(store.GetStoredCount(), 0) << mode;
    }
    EXPECT_EQ(RunToCompletion(StoreCommand(port, k_ownTitle, {file})), 0);
    EXPECT_EQ(store.GetStoredCount(), 1);
}

TEST_F(Pacs, AnArchiveKilledMidMoveEndsTheRetrieve)
{
    const StudySet studies("many", 100);
    Archive archive(k_toolkitArchive, studies);
    std::future<void> loading =
        std::async(std::launch::async, [&] { m_query.Load(archive.GetInfo(), "P1", k_janesCT); });
    const auto deadline = std::chrono::steady_clock::now() + k_startTimeout;
    while (Retrieved().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    archive.Pause();
    archive.Stop();
    ASSERT_EQ(loading.wait_for(std::chrono::seconds(2 * 30 + 10)), std::future_status::ready);
    EXPECT_NO_THROW(loading.get());
    EXPECT_LT(Retrieved().size(), 100u) << "the archive was stopped before it had sent the study";
    EXPECT_THAT(m_log->GetText(),
                testing::AllOf(HasSubstr("Move Request Failed"),
                               testing::AnyOf(HasSubstr("Move SCU Failed"), HasSubstr("Peer Aborted Association"))));
}

TEST_F(Pacs, SilentPeersHoldTheStoreUpOnlyBriefly)
{
    const int port = FreePort();
    const bfs::path folder = StoreFolder();
    DicomStore store({uint16_t(port), k_ownTitle, folder, k_janesCT});
    ASSERT_TRUE(store.Start());

    using std::chrono::seconds;
    // A request that comes a byte at a time has one bound for the whole of it, however short each pause.
    for (const auto& [mode, cutOff] : {std::pair{"part-request", seconds(DicomStore::k_requestSeconds)},
                                       {"trickle", seconds(DicomStore::k_requestSeconds)},
                                       {"idle", seconds(DicomStore::k_idleSeconds)}})
    {
        SilentPeer peers(mode, port, k_stalledPeers);
        peers.WaitUntilSilent();
        ASSERT_FALSE(peers.HasEnded()) << mode;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunToCompletion({"echoscu", "-aec", k_ownTitle, "127.0.0.1", std::to_string(port)}), 0) << mode;
        EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(5)) << mode << ": echo beside the silent peers";
        EXPECT_TRUE(peers.HasEnded(cutOff + seconds(5)))
            << mode << ": the store has closed the silent peers' connections";
    }
}

/// A peer that has been answered and keeps its connection open is cut off as the store stops, where the toolkit would
/// wait three minutes for it to close.
TEST_F(Pacs, TheStoreStopsSoonBesideAPeerThatKeepsARejectedAssociationOpen)
{
    const int port = FreePort();
    std::optional<DicomStore> store(std::in_place, DicomStore::Settings{uint16_t(port), k_ownTitle, StoreFolder()});
    ASSERT_TRUE(store->Start());
    SilentPeer peer("rejected", port);
    peer.WaitUntilSilent();
    ASSERT_FALSE(peer.HasEnded());
    const auto start = std::chrono::steady_clock::now();
    store.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(DicomStore::k_idleSeconds))
        << "cut off as the store stopped, before the peer had been silent for long";
    EXPECT_TRUE(peer.HasEnded(std::chrono::seconds(5)));
    EXPECT_THAT(m_log->GetText(), HasSubstr("Cut off SILENT, still connected 2 s after the store began to stop"));
}

/// Once accepted, the archive may pause before its first instance as long as the move's own association may; a
/// stranger may not.
TEST_F(Pacs, TheArchiveMayPauseAsLongAsTheMoveMay)
{
    const StudySet studies("studies");
    const int port = FreePort();
    DicomStore store({uint16_t(port), k_ownTitle, StoreFolder(), k_janesCT, k_archiveTitle});
    ASSERT_TRUE(store.Start());
    const bfs::path instance = studies.folder / (studies.GetInstances(k_janesCT, false).at(0) + ".dcm");
    const uint32_t hold = DicomStore::k_idleSeconds + 2;
    std::future<int> stranger = std::async(
        std::launch::async, [&] { return RunToCompletion(HoldingStoreCommand(port, instance, "MISCHIEF", hold)); });
    EXPECT_EQ(RunToCompletion(HoldingStoreCommand(port, instance, k_archiveTitle, hold)), 0)
        << "the archive's instance stored after a pause of " << hold << " s";
    EXPECT_NE(stranger.get(), 0) << "the stranger cut off";
    EXPECT_EQ(store.GetStoredCount(), 1);
    using Cut = DicomStore::CutCount;
    EXPECT_THAT(store.GetCuts(), ElementsAre(testing::AllOf(testing::Field(&Cut::callingTitle, "MISCHIEF"),
                                                            testing::Field(&Cut::reason, DicomStore::Cut::Idle))));
}

/// Titles are read as the toolkit reads them, up to a NUL, so that an archive that pads its title with NULs is known
/// by it while strangers fill the store; a title's bytes that are not printable are shown escaped, never as they came.
TEST_F(Pacs, ATitleIsReadUpToItsFirstNulAndShownEscaped)
{
    const CrowdedStore crowded(StoreFolder());
    // Longer than a stranger may pause while the store is full, shorter than any peer may when there is room.
    const uint32_t hold = DicomStore::k_requestSeconds + 2;
    std::string nulPadded = k_archiveTitle;
    for (size_t length = nulPadded.size(); length < 16; ++length)
        nulPadded += "\\x00";
    const std::string forging = "EVIL\\nI: forged\\x00\\x00";
    std::future<int> forger = std::async(std::launch::async, [&] {
        return RunToCompletion(HoldingStoreCommand(crowded.port, crowded.instance, forging, hold));
    });
    EXPECT_EQ(RunToCompletion(HoldingStoreCommand(crowded.port, crowded.instance, nulPadded, hold)), 0)
        << "taken for the archive";
    EXPECT_NE(forger.get(), 0) << "a stranger, cut off while the store was full";
    EXPECT_EQ(crowded.store.GetStoredCount(), 1);

    const std::string shown = "EVIL\\x0AI: forged";
    EXPECT_THAT(crowded.store.DescribeCuts(),
                testing::AllOf(HasSubstr("cut off " + shown + " once and SILENT "),
                               HasSubstr(" times, silent for 2 s while"), Not(HasSubstr(std::string(1, '\0')))));
    const std::string log = m_log->GetText();
    EXPECT_THAT(log, HasSubstr("Cut off " + shown + ", silent for 2 s while every association was taken"));
    EXPECT_THAT(log, Not(HasSubstr("\nI: forged")));
}

/// The store tells of a connection once for each caller and what came of it, and counts the rest when it stops, so
/// that peers which connect again and again cannot fill the log; the toolkit's own line for each is not written.
TEST_F(Pacs, TheStoreTellsOfEachKindOfConnectionOnceForEachCaller)
{
    const int port = FreePort();
    std::optional<DicomStore> store(std::in_place, DicomStore::Settings{uint16_t(port), k_ownTitle, StoreFolder()});
    ASSERT_TRUE(store->Start());
    constexpr int k_each = 4;
    for (const char* mode : {"leave", "garbage", "part-request", "rejected"})
    {
        SilentPeer peers(mode, port, k_each);
        peers.WaitUntilSilent();
        if (mode != std::string("rejected"))
        {
            EXPECT_TRUE(peers.HasEnded(std::chrono::seconds(DicomStore::k_requestSeconds + 5))) << mode;
        }
    }
    store.reset();

    const std::string log = m_log->GetText();
    const std::string nobody = "A peer that did not give its title ";
    for (const std::string& once :
         {nobody + "closed the connection before the association request was whole; later ones alike",
          nobody + "sent something other than an association request; later ones alike",
          std::string("Cut off a peer that did not give its title, with the association request not whole 2 s after "
                      "connecting"),
          std::string("Sub-Association Received from SILENT; later ones"),
          std::string("SILENT had the association refused for calling another title than this system's; later")})
        EXPECT_EQ(Occurrences(log, once), 1u) << once;
    for (const char* toolkitLine : {"Association Received", "Refusing Association", "Could not receive"})
        EXPECT_EQ(Occurrences("\n" + log, std::string("\n") + toolkitLine), 0u) << toolkitLine;
    const std::string times = " " + std::to_string(k_each) + " times";
    const std::string nobodyCounted = "a peer that did not give its title" + times;
    EXPECT_THAT(log, testing::AllOf(
                         HasSubstr(nobodyCounted + " closed the connection before the association request was whole"),
                         HasSubstr(nobodyCounted + " sent something other than an association request"),
                         HasSubstr("SILENT" + times + " asked for an association"),
                         HasSubstr("The store cut off " + nobodyCounted + ", with the association request not whole")));
}

/// However many titles strangers choose, the store names the archive and the first few others, and tells of and counts
/// the callers from any other title together, so that neither its log nor the reason of a failed retrieve grows with
/// them.
TEST_F(Pacs, TheStoreNamesTheFirstFewCallersWhateverTitlesStrangersChoose)
{
    const StudySet studies("studies");
    const bfs::path instance = studies.folder / (studies.GetInstances(k_janesCT, false).at(0) + ".dcm");
    const int port = FreePort();
    std::optional<DicomStore> store(
        std::in_place, DicomStore::Settings{uint16_t(port), k_ownTitle, StoreFolder(), k_janesCT, k_archiveTitle});
    ASSERT_TRUE(store->Start());
    constexpr int k_titles = 4 * int(DicomStore::k_namedCallers);
    {
        SilentPeer refused("rejected", port, k_titles, SilentPeer::once, SilentPeer::titleEach);
        SilentPeer paused("paused-request", port, k_titles, SilentPeer::once, SilentPeer::titleEach);
        refused.WaitUntilSilent();
        paused.WaitUntilSilent();
        EXPECT_TRUE(paused.HasEnded(std::chrono::seconds(DicomStore::k_requestSeconds + 5)));
    }
    EXPECT_EQ(RunToCompletion(HoldingStoreCommand(port, instance, k_archiveTitle, 0)), 0);

    using Cut = DicomStore::CutCount;
    const std::vector<Cut> cuts = store->GetCuts();
    ASSERT_EQ(cuts.size(), DicomStore::k_namedCallers + 1) << store->DescribeCuts();
    EXPECT_THAT(cuts.back(), testing::AllOf(testing::Field(&Cut::callingTitle, std::nullopt),
                                            testing::Field(&Cut::reason, DicomStore::Cut::SlowRequest),
                                            testing::Field(&Cut::count, k_titles - int(DicomStore::k_namedCallers))));
    const std::string others =
        "callers from other titles " + std::to_string(k_titles - DicomStore::k_namedCallers) + " times";
    EXPECT_THAT(store->DescribeCuts(),
                HasSubstr(" and " + others + ", with the association request not whole 2 s after connecting."));
    store.reset();

    const std::string log = m_log->GetText();
    std::set<std::string> named;
    const std::regex title("T[0-9]{5}");
    for (auto match = std::sregex_iterator(log.begin(), log.end(), title); match != std::sregex_iterator(); ++match)
        named.insert(match->str());
    EXPECT_EQ(named.size(), DicomStore::k_namedCallers) << log;
    const std::string beyond =
        "a caller from another title than the first " + std::to_string(DicomStore::k_namedCallers) + " named";
    for (const std::string& once :
         {"Cut off " + beyond +
              ", with the association request not whole 2 s after connecting; later cuts of callers "
              "from other titles for the same reason are only counted",
          "Sub-Association Received from " + beyond + "; later ones from callers from other titles are only counted",
          "A" + beyond.substr(1) +
              " had the association refused for calling another title than this system's; later "
              "ones alike from callers from other titles are only counted",
          std::string("Sub-Association Received from ARCHIVE;")})
        EXPECT_EQ(Occurrences(log, once), 1u) << once;
    EXPECT_THAT(log, HasSubstr(" and " + others + " asked for an association"));
}

/// A peer cannot make the store hold more of an association request than the toolkit would take of it.
TEST_F(Pacs, TheStoreHoldsNoLongerAnAssociationRequestThanTheToolkitTakes)
{
    const int port = FreePort();
    std::optional<DicomStore> store(std::in_place, DicomStore::Settings{uint16_t(port), k_ownTitle, StoreFolder()});
    ASSERT_TRUE(store->Start());
    SilentPeer peer("huge-request", port, 1);
    peer.WaitUntilSilent();
    store.reset();
    EXPECT_THAT(m_log->GetText(), HasSubstr("A peer that did not give its title sent an association request longer "
                                            "than the store takes"));
}

/// An archive that sends from another title than the one it is called by is known by the study it sends, so that a
/// pause of its own is not cut short while strangers fill the store; each stranger cut off is told once, by name.
TEST_F(Pacs, AnArchiveThatCallsFromAnotherTitleIsKnownByTheStudyItSends)
{
    const CrowdedStore crowded(StoreFolder());
    std::vector<std::string> command = TestService("dicompeer.py");
    command.insert(command.end(),
                   {"store", "pause", std::to_string(crowded.port), k_ownTitle, crowded.instance.string()});
    EXPECT_EQ(RunToCompletion(command), 0) << "both answered as stored, across a pause longer than a stranger may make";
    EXPECT_EQ(crowded.store.GetStoredCount(), 1) << "the second alike the first";

    using Cut = DicomStore::CutCount;
    const std::vector<Cut> cuts = crowded.store.GetCuts();
    EXPECT_THAT(cuts, Not(testing::Contains(testing::Field(&Cut::callingTitle, "MISCHIEF"))));
    EXPECT_THAT(cuts,
                testing::Contains(testing::AllOf(testing::Field(&Cut::callingTitle, "SILENT"),
                                                 testing::Field(&Cut::reason, DicomStore::Cut::SilentWhileCrowded),
                                                 testing::Field(&Cut::count, testing::Gt(1)))));
    const std::string log = m_log->GetText();
    EXPECT_EQ(Occurrences(log, "Cut off SILENT, silent for 2 s while every association was taken, before it had sent "
                               "an instance of the study"),
              1u);
    EXPECT_THAT(log, Not(HasSubstr("DIMSE failure"))) << "no line of the toolkit's for each cut";
    EXPECT_THAT(log, HasSubstr("Associations from MISCHIEF are taken for the archive's"));
}

/// While every association is taken, a peer that has sent no instance of the study may pause only briefly, whatever
/// title it calls from, so that one that waits for an association, as the archive's sub-association does, gets it
/// within its own timeout.
TEST_F(Pacs, TheStoreServesABoundedNumberOfAssociationsSideBySide)
{
    // Longer than a peer that has sent nothing may pause while the store is full, shorter than one may otherwise.
    const std::string acseSeconds = std::to_string((DicomStore::k_requestSeconds + DicomStore::k_idleSeconds) / 2);
    // The silent peers call as SILENT: strangers, and then strangers under the archive's title.
    for (const char* archiveTitle : {"ARCHIVE", "SILENT"})
    {
        const int port = FreePort();
        DicomStore store({uint16_t(port), k_ownTitle, StoreFolder(), k_janesCT, archiveTitle});
        const size_t threadsBefore = ThreadCount();
        ASSERT_TRUE(store.Start());

        SilentPeer peers("idle", port, int(DicomStore::k_maxAssociations));
        peers.WaitUntilSilent();
        ASSERT_FALSE(peers.HasEnded());
        EXPECT_EQ(ThreadCount(), threadsBefore + DicomStore::k_maxAssociations) << "one thread for each association";
        std::vector<std::string> impatientEcho{"echoscu", "-aec", k_ownTitle, "-ta", acseSeconds};
        impatientEcho.insert(impatientEcho.end(), {"127.0.0.1", std::to_string(port)});
        EXPECT_EQ(RunToCompletion(impatientEcho), 0) << archiveTitle << " is awaited";
        EXPECT_EQ(ThreadCount(), threadsBefore + DicomStore::k_maxAssociations);
    }
}

/// While every association is taken, many more connections than the toolkit lets its port hold wait there whole, so
/// that none of them, nor one that comes after them, must try again to get in.
TEST_F(Pacs, ConnectionsBeyondThoseServedWaitAtThePort)
{
    const StudySet studies("studies");
    const bfs::path instance = studies.folder / (studies.GetInstances(k_janesCT, false).at(0) + ".dcm");
    const int port = FreePort();
    DicomStore store({uint16_t(port), k_ownTitle, StoreFolder(), k_janesCT, k_archiveTitle});
    ASSERT_TRUE(store.Start());
    // Having each sent an instance of the study, the served peers are the archive's and are not cut off early.
    std::optional<SilentPeer> served(std::in_place, "stored", port, int(DicomStore::k_maxAssociations),
                                     SilentPeer::once, SilentPeer::silent, instance);
    served->WaitUntilSilent();
    ASSERT_FALSE(served->HasEnded());

    SilentPeer waiting("part-request", port, k_reconnectingPeers);
    waiting.WaitUntilSilent();
    EXPECT_FALSE(served->HasEnded()) << "all were let in while every association was taken";
    served.reset();
    EXPECT_EQ(RunToCompletion({"echoscu", "-aec", k_ownTitle, "127.0.0.1", std::to_string(port)}), 0)
        << "served in its turn, once the served peers have gone";
}

TEST_F(Pacs, AnArchiveSendsTheStudyPastPeersThatStallTheStore)
{
    const StudySet studies("studies");
    Archive archive(k_toolkitArchive, studies);
    archive.Pause();
    SilentPeer peers("part-request", k_storePort, k_stalledPeers);
    std::future<void> loading =
        std::async(std::launch::async, [&] { m_query.Load(archive.GetInfo(), "P1", k_janesCT); });
    peers.WaitUntilSilent();
    ASSERT_FALSE(peers.HasEnded()) << "the peers stall the store before the archive sends";
    archive.Resume();
    ASSERT_EQ(loading.wait_for(std::chrono::seconds(2 * 30 + 10)), std::future_status::ready);
    loading.get();
    std::vector<std::string> expected;
    for (const std::string& uid : studies.GetInstances(k_janesCT, k_toolkitArchive.sendsCompressed))
        expected.push_back("CT." + uid);
    EXPECT_THAT(Retrieved(), UnorderedElementsAreArray(expected));
    EXPECT_THAT(m_log->GetText(), HasSubstr("Received Final Move Response (Success)"));
}

/// Peers that stall the store and connect anew each time it cuts them off outnumber the associations it serves and the
/// connections its port holds waiting, so that the archive's sub-association would find neither free.
TEST_F(Pacs, AnArchiveSendsTheStudyPastStalledPeersThatReconnect)
{
    const StudySet studies("studies");
    std::vector<std::string> expected;
    for (const std::string& uid : studies.GetInstances(k_janesCT, k_toolkitArchive.sendsCompressed))
        expected.push_back("CT." + uid);
    for (const char* mode : {"part-request", "trickle", "idle"})
    {
        Archive archive(k_toolkitArchive, studies);
        archive.Pause();
        const long overflowsBefore = ListenOverflows();
        SilentPeer peers(mode, k_storePort, k_reconnectingPeers, SilentPeer::again);
        std::future<std::optional<std::string>> loading =
            std::async(std::launch::async, [&] { return m_query.Retrieve(archive.GetInfo(), "P1", k_janesCT); });
        peers.WaitUntilSilent();
        archive.Resume();
        ASSERT_EQ(loading.wait_for(std::chrono::seconds(2 * 30 + 10)), std::future_status::ready) << mode;
        EXPECT_EQ(loading.get(), std::nullopt) << mode;
        EXPECT_THAT(Retrieved(), UnorderedElementsAreArray(expected)) << mode;
        EXPECT_EQ(ListenOverflows(), overflowsBefore) << mode << ": every peer found room to wait at the port";
    }
    const std::string log = m_log->GetText();
    EXPECT_THAT(
        log, HasSubstr("Cut off a peer that did not give its title, with the association request not whole 2 s after "
                       "connecting"));
    EXPECT_THAT(log, HasSubstr("Cut off SILENT, silent for 2 s while every association was taken"))
        << "the peers that had been answered were cut off early to make room";
    EXPECT_THAT(log, Not(HasSubstr("Cut off SILENT, silent for 10 s")));
    EXPECT_THAT(log, Not(HasSubstr("Cut off ARCHIVE")));
}

TEST_F(Pacs, TheStoreTakesOnlyTheStudyItWasToldOf)
{
    const StudySet studies("studies");
    const int port = FreePort();
    const bfs::path folder = StoreFolder();
    const std::string asked = studies.GetInstances(k_janesCT).at(0);
    const bfs::path askedFile = studies.folder / (asked + ".dcm");

    DicomStore store({uint16_t(port), k_ownTitle, folder, k_janesCT});
    ASSERT_TRUE(store.Start());
    EXPECT_NE(RunToCompletion(StoreCommand(port, "SOMEONE", {askedFile})), 0) << "another called title";
    EXPECT_TRUE(bfs::is_empty(folder));

    const std::string other = studies.GetInstances(k_ricksCT).at(0);
    RunToCompletion(StoreCommand(port, k_ownTitle,
                                 {studies.folder / (other + ".dcm"), studies.folder / "unsound" / "unsound0.dcm",
                                  studies.folder / "unsound" / "unsound1.dcm"}));
    EXPECT_TRUE(bfs::is_empty(folder)) << "another study, a UID that climbs, and a UID over 64 characters";
    EXPECT_THAT(FilesIn(folder.parent_path()), ElementsAre("received")) << "nothing beside the folder";

    EXPECT_EQ(RunToCompletion(StoreCommand(port, k_ownTitle, {askedFile, askedFile, askedFile})), 0)
        << "a copy alike the one held answered as stored";
    EXPECT_EQ(store.GetStoredCount(), 1);
    EXPECT_EQ(Occurrences(m_log->GetText(), "LOADER sent again an instance that the store holds"), 1u);
    EXPECT_THAT(m_log->GetText(), Not(HasSubstr("overwriting")));
    EXPECT_THAT(FilesIn(folder), ElementsAre("CT." + asked));
}

/// Within one retrieve the store keeps the first whole copy of an instance: another caller's copy that differs is
/// refused, and told of once for each caller, so that a stranger cannot put its pixels in the place of the archive's;
/// only the archive's copy takes the place of one that another caller sent first. A copy cut short counts for nothing.
TEST_F(Pacs, TheStoreKeepsTheFirstWholeCopyOfAnInstanceAndOnlyTheArchivesTakesAStrangersPlace)
{
    const StudySet studies("studies");
    const bfs::path archives = studies.folder / (studies.GetInstances(k_janesCT, false).at(0) + ".dcm");
    std::string bytes = ZR::ReadWholeFile(archives).value();
    bytes.back() ^= 0x5A;
    const bfs::path strangers = bfs::absolute("strangers-copy.dcm");
    std::ofstream(strangers.string(), std::ios::binary) << bytes;
    // The pixel data ends each file.
    const auto pixelsEndingOf = [](const bfs::path& file) {
        const std::string all = ZR::ReadWholeFile(file).value_or("");
        return all.substr(all.size() - std::min<size_t>(all.size(), 256));
    };
    ASSERT_NE(pixelsEndingOf(archives), pixelsEndingOf(strangers));

    struct Copy
    {
        const char* mode;
        const char* calling;
        const bfs::path& file;
        /// Whether the peer ends well: for a whole copy, whether the store answered it as stored.
        bool peerSucceeds;
    };
    struct Row
    {
        const char* name;
        std::vector<Copy> copies;
        const bfs::path& kept;
    };
    for (const Row& row : std::vector<Row>{
             {"the archive's first",
              {{"hold", "ARCHIVE", archives, true},
               {"hold", "EVIL", strangers, false},
               {"hold", "EVIL", strangers, false},
               {"hold", "ARCHIVE", archives, true}},
              archives},
             {"a stranger's first",
              {{"hold", "EVIL", strangers, true},
               {"hold", "ARCHIVE", archives, true},
               {"hold", "EVIL", strangers, false}},
              archives},
             {"the archive's again in another transfer syntax",
              {{"hold", "ARCHIVE", archives, true}, {"explicit", "ARCHIVE", archives, true}},
              archives},
             {"strangers alone", {{"hold", "EVIL", strangers, true}, {"hold", "MISCHIEF", archives, false}}, strangers},
             {"a copy cut short first",
              {{"cut-data-set", "ARCHIVE", archives, true}, {"hold", "EVIL", strangers, true}},
              strangers},
         })
    {
        const int port = FreePort();
        const bfs::path folder = StoreFolder();
        std::optional<DicomStore> store(std::in_place,
                                        DicomStore::Settings{uint16_t(port), k_ownTitle, folder, k_janesCT, "ARCHIVE"});
        ASSERT_TRUE(store->Start());
        for (const Copy& copy : row.copies)
        {
            std::vector<std::string> command = TestService("dicompeer.py");
            command.insert(command.end(), {"store", copy.mode, std::to_string(port), k_ownTitle, copy.file.string(),
                                           copy.calling, "0"});
            EXPECT_EQ(RunToCompletion(command) == 0, copy.peerSucceeds) << row.name << ": " << copy.calling;
        }
        EXPECT_EQ(store->GetStoredCount(), 1) << row.name;
        store.reset();
        const std::vector<std::string> files = FilesIn(folder);
        ASSERT_EQ(files.size(), 1u) << row.name;
        EXPECT_EQ(pixelsEndingOf(folder / files.at(0)), pixelsEndingOf(row.kept)) << row.name;
    }
    const std::string log = m_log->GetText();
    EXPECT_EQ(Occurrences(log, "EVIL sent a copy of an instance that the store holds from this retrieve, which differs "
                               "from it and was refused"),
              2u)
        << "once in each store that refused it";
    EXPECT_THAT(log, HasSubstr("EVIL 2 times sent a copy of an instance"));
}

TEST_F(Pacs, AClassTheStoreDoesNotKnowIsRefused)
{
    const StudySet studies("studies");
    const int port = FreePort();
    const bfs::path folder = StoreFolder();
    const std::string unlisted = k_root + ".4.1.1";
    DicomStore store({uint16_t(port), k_ownTitle, folder, k_root + ".4"});
    ASSERT_TRUE(store.Start());
    std::vector<std::string> command = TestService("dicompeer.py");
    command.insert(command.end(), {"store", "whole", std::to_string(port), k_ownTitle,
                                   (studies.folder / "unlisted" / (unlisted + ".dcm")).string()});
    EXPECT_NE(RunToCompletion(command), 0) << "the association that offers only that class is refused";
    EXPECT_THAT(m_log->GetText(), HasSubstr("No Acceptable Presentation Contexts"));
    EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(Pacs, TheArchiveListRoundTripsThroughTheSettings)
{
    m_query.SaveServers({});
    EXPECT_EQ(ConfigManager::GetStringVariable("dicomServerJsonStr"), "null\n");
    EXPECT_TRUE(m_query.LoadServers().empty());

    const std::vector<DicomServerInfo> servers = {{"Main", "PACS1", "pacs.example.org", "104"},
                                                  {"Backup", "PACS2", "10.0.0.2", "11112"}};
    m_query.SaveServers(servers);
    ZR::ReplaceFile("servers.json", ConfigManager::GetStringVariable("dicomServerJsonStr"));
    const Json::Value read = ReadWithPython("json-members", "servers.json");
    ASSERT_EQ(read.size(), 2u) << "as Python's json reads it";
    for (const Json::Value& members : read)
        EXPECT_EQ(members, ParseJson(R"(["aeTitle", "host", "name", "port"])"));
    const std::vector<DicomServerInfo> loaded = m_query.LoadServers();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1].name + loaded[1].aeTitle + loaded[1].host + loaded[1].port, "BackupPACS210.0.0.211112");

    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    for (const auto& [stored, count] : {std::pair<std::string, int>{R"([{"name": "n", "port": 104}])", 1},
                                        {R"([1, [2]])", 0},
                                        {"not json", 0},
                                        {R"({"a": {"port": true}})", 1},
                                        {deep, 0},
                                        {R"([{"name": "n", "port": 104}, )", 1}})
    {
        ConfigManager::SetStringVariable("dicomServerJsonStr", stored);
        EXPECT_EQ(m_query.LoadServers().size(), size_t(count)) << stored;
    }
    ConfigManager::SetStringVariable("dicomServerJsonStr", R"([{"name": "n", "port": 104}])");
    EXPECT_EQ(m_query.LoadServers().at(0).port, "104");
}
