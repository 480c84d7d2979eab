/*
 * Searches and retrieves studies through m_query, against real archive programs and against peers
 * that misbehave in a chosen way. In a retrieve the query asks the archive to move a study, the
 * archive opens an association of its own to this system's store at k_storePort, and the instances
 * arrive as the files that Retrieved() lists. The tests compare those files, the failure text that
 * Retrieve returns and the toolkit's log. Where other peers must reach the store before the
 * archive does, the archive is paused, the retrieve runs on a second thread, and the archive
 * resumes once the peers are in place.
 */
#include "pacs/dicomquery.h"

#include "pacs/dicomnetwork.h"
#include "pacs/pacstest.h"
#include "support/data/jsontext.h"

#include <dcmtk/oflog/oflog.h>

#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::Optional;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

namespace
{
using namespace PacsTests;

/// The connections that a port of the test's network found no room to wait in, as the system counts them.
long ListenOverflows()
{
    std::ifstream netstat("/proc/self/net/netstat");
    // The file comes in pairs of lines, names first and then the numbers in the same columns, so
    // reading both lines word by word puts each name beside its count. The count only grows and
    // covers the whole network namespace, so callers compare two readings.
    for (std::string names, values; std::getline(netstat, names) && std::getline(netstat, values);)
    {
        std::istringstream nameWords(names), valueWords(values);
        for (std::string name, value; nameWords >> name && valueWords >> value;)
            if (name == "ListenOverflows")
                return std::stol(value);
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and 0 returned.
    ADD_FAILURE() << "the system does not count the connections that found no room";
    return 0;
}

/// A peer of tests/support/services/dicompeer.py that answers every association badly, as `mode` says, while it
/// lives; `more` are the mode's own arguments.
class BadArchive
{
public:
    explicit BadArchive(const std::string& mode, const std::vector<std::string>& more = {})
    {
        const bfs::path portFile = bfs::absolute("bad-archive-" + mode);
        // The port of an archive of the same mode before this one is none of this one's, nor are its moves.
        bfs::remove(portFile);
        // Moves left by an earlier peer would be read as this one's by GetMoveMessageIds.
        bfs::remove(MovesFile(mode));
        std::vector<std::string> command = TestService("dicompeer.py");
        command.insert(command.end(), {"archive", mode, portFile.string()});
        command.insert(command.end(), more.begin(), more.end());
        m_child = StartProcess(command);
        const auto deadline = std::chrono::steady_clock::now() + k_startTimeout;
        // The peer announces its port through this file, so its appearance is the sign that the
        // peer can be called.
        while (!bfs::exists(portFile) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The mode doubles as the archive's name, from which GetMoveMessageIds finds the moves
        // file again. If the peer did not start in time the port is empty, which is no valid port,
        // and the test's expectations fail instead of the constructor.
        m_info = {mode, k_archiveTitle, "127.0.0.1", ZR::ReadWholeFile(portFile).value_or("")};
    }
    ~BadArchive()
    {
        // Waiting after the signal makes sure that the peer has ended, and leaves no zombie,
        // before a test starts the next one.
        kill(m_child, SIGTERM);
        waitpid(m_child, nullptr, 0);
    }
    // A copy would end and await the same process a second time.
    BadArchive(const BadArchive&) = delete;
    BadArchive& operator=(const BadArchive&) = delete;

    const DicomServerInfo& GetInfo() const { return m_info; }
    /// The message IDs of the moves that it was sent, in the order they came.
    std::vector<long> GetMoveMessageIds() const
    {
        // Without a file, as when no move came, the list is empty.
        std::istringstream lines(ZR::ReadWholeFile(MovesFile(m_info.name)).value_or(""));
        std::vector<long> ids;
        for (long id = 0; lines >> id;)
            ids.push_back(id);
        return ids;
    }

private:
    // The peer is given only the path of its port file, so this ending has to match the one that
    // the script adds by itself.
    static bfs::path MovesFile(const std::string& mode) { return bfs::absolute("bad-archive-" + mode + ".moves"); }

    pid_t m_child;
    DicomServerInfo m_info;
};

class EveryArchive : public Pacs, public testing::WithParamInterface<const Program*>
{
protected:
    // Declared before the archive, which is built from it, so that the studies also outlive the
    // archive.
    StudySet m_studies{"studies"};
    Archive m_archive{*GetParam(), m_studies};
};
} // namespace

TEST_P(EveryArchive, FindsStudiesByTheirFilter)
{
    // An empty filter matches every study. The results are compared in any order, since an archive
    // is free to choose its own.
    EXPECT_THAT(
        Names(m_query.Query(m_archive.GetInfo(), {})),
        UnorderedElementsAre("Doe^Jane P1 " + k_janesCT, "Doe^Jane P1 " + k_janesMR, "Roe^Rick P2 " + k_ricksCT));
    EXPECT_THAT(Names(m_query.Query(m_archive.GetInfo(), {.id = "P1"})),
                UnorderedElementsAre("Doe^Jane P1 " + k_janesCT, "Doe^Jane P1 " + k_janesMR));
    EXPECT_THAT(Names(m_query.Query(m_archive.GetInfo(), {.name = "Roe*"})), ElementsAre("Roe^Rick P2 " + k_ricksCT));
    const std::vector<DicomEntry> described = m_query.Query(m_archive.GetInfo(), {.id = "P2"});
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0].studyDate + " " + described[0].studyDescription, "20240307 CT of the head");
    // Filtering by modality is checked only for a program that is marked as able to do it.
    if (GetParam()->searchesByModality)
    {
        EXPECT_THAT(Names(m_query.Query(m_archive.GetInfo(), {.id = "P1", .modality = "MR"})),
                    ElementsAre("Doe^Jane P1 " + k_janesMR));
    }
}

TEST_P(EveryArchive, RetrievesExactlyTheChosenStudyAsItWasStored)
{
    // Plants a stray file that the load has to clear away, or the exact comparison of Retrieved()
    // below would fail.
    ZR::FileSystem::OpenFile("TempDCM/left-over", ZR::IFile::FILE_WRITE, ZR::Location::LocalAppData);
    // The toolkit writes the progress of each store to standard output, so the capture has to span
    // the whole load.
    testing::internal::CaptureStdout();
    m_query.Load(m_archive.GetInfo(), "P1", k_janesCT);
    const std::string progress = testing::internal::GetCapturedStdout();
    EXPECT_THAT(m_log->GetText(),
                testing::AllOf(HasSubstr("Sub-Association Received"),
                               HasSubstr("Received Final Move Response (Success)"), HasSubstr("Releasing Association"),
                               testing::Not(HasSubstr("Aborting Association"))));
    // An archive that does not send compressed instances leaves them out of its move, so what is
    // expected depends on the program.
    const std::vector<std::string> sent = m_studies.GetInstances(k_janesCT, GetParam()->sendsCompressed);
    std::vector<std::string> expected;
    for (const std::string& uid : sent)
        expected.push_back("CT." + uid);
    ASSERT_THAT(Retrieved(), UnorderedElementsAreArray(expected));
    // Each store prints "RECV: ", a run of dots and one closing character. The pattern has to
    // match the whole output, so its repeat count also fixes the number of stores.
    EXPECT_THAT(progress, testing::MatchesRegex("(RECV: \\.+.){" + std::to_string(sent.size()) + "}"))
        << "each store's progress, with the progress logger at the information level";

    std::set<std::string> syntaxes;
    for (const std::string& uid : sent)
    {
        // Python reads the file independently of the toolkit that wrote it, and the manifest tells
        // what was put into the archive.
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
    // NOT_SET makes the logger take its parent's level again. Left at the warning level, it would
    // stay silent for later tests in the same process.
    progressLog.setLogLevel(dcmtk::log4cplus::NOT_SET_LOG_LEVEL);
    EXPECT_THAT(Retrieved(), ElementsAre("MR." + m_studies.GetInstances(k_janesMR).at(0)))
        << "the earlier retrieve is gone";
}

TEST_P(EveryArchive, AnArchiveThatCannotBeReachedGivesNothing)
{
    const std::string reachable = m_archive.GetInfo().port;
    // The last two ports are the live archive's own with a stray character. A parser that stopped
    // at the first non-digit or skipped spaces would reach the archive and bring the study.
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
    // Stopped only now, so that the bad ports above were tried while an archive was there to be
    // reached by mistake.
    m_archive.Stop();
    EXPECT_TRUE(m_query.Query(m_archive.GetInfo(), {}).empty());
    EXPECT_NE(m_query.Retrieve(m_archive.GetInfo(), "P1", k_janesMR), std::nullopt);
    EXPECT_TRUE(Retrieved().empty());
    // With a valid port and nobody listening, the failure comes from the association and not from
    // the check of the port.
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
    // The archives may differ in whether they send the study, but the two signs have to agree: a
    // failure leaves no file, and a success leaves at least one.
    EXPECT_EQ(failure.has_value(), Retrieved().empty()) << failure.value_or("the retrieve succeeded");
}

// The empty first argument leaves out the prefix, and the lambda ends each test's name with the
// program's name in place of an index.
INSTANTIATE_TEST_SUITE_P(, EveryArchive, testing::Values(&k_toolkitArchive, &k_orthanc),
                         [](const auto& info) { return std::string(info.param->name); });

TEST(DicomNetwork, APortIsAWholeDecimalNumberFrom1To65535)
{
    // The whole text has to be digits: spaces, signs and exponents are refused. 65536 would become
    // 0 if it were narrowed to 16 bits before the range check, and 0 is itself no port to call.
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
    // A port that was just found free has no listener, so this first address is well formed and
    // simply unanswered.
    DicomServerInfo nobody = {"nobody", k_archiveTitle, "127.0.0.1", std::to_string(FreePort())};
    for (const std::string& port : {nobody.port, std::string("x"), std::string("70000"), std::string("0")})
    {
        nobody.port = port;
        EXPECT_TRUE(m_query.Query(nobody, {}).empty()) << port;
    }
    // The port is made valid again so that the host name is the only thing wrong.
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
    // The first three modes fail before an association stands, and the next six spoil the search
    // within one. The last one answers unusually but correctly, so all of its 3 studies have to
    // come through.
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
        // A new peer for each row, ended before the next one starts.
        const BadArchive archive(c.mode);
        const std::vector<DicomEntry> studies = m_query.Query(archive.GetInfo(), {});
        EXPECT_EQ(studies.size(), c.studies) << c.mode;
        EXPECT_THAT(m_log->GetText(), HasSubstr(c.logged)) << c.mode;
        // The same peer is then asked for a move, which must not leave a file either.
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
        // An empty mode starts no peer, so the row calls a port where nobody listens.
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
    // The store's own count decides, not the archive's: in counted-nothing the archive reports 2
    // instances, yet none reached the store, so the retrieve fails.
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
    // Passing false leaves out the compressed instances, so the file that the peer sends is an
    // uncompressed one.
    const std::string sent = studies.GetInstances(k_janesCT, false).at(0);
    // The peer calls the store by itself, so it is given the store's port, the title to call and
    // the one file to send.
    const BadArchive archive("sent-part",
                             {std::to_string(k_storePort), k_ownTitle, (studies.folder / (sent + ".dcm")).string()});
    EXPECT_THAT(m_query.Retrieve(archive.GetInfo(), "P1", k_janesCT),
                Optional("Could not load study " + k_janesCT +
                         " from 127.0.0.1. Not every instance of the study was stored: the store wrote 1 of the 2 "
                         "instances that the archive counts."));
    // The failure does not undo what was stored: the one instance that came stays in the folder.
    EXPECT_THAT(Retrieved(), ElementsAre("CT." + sent));
}

/// An archive may send an instance again within one move, in another syntax or compressed: each copy whose values, once
/// decoded, are those of the one held is answered as stored and counts toward what the archive counts, and the first
/// stays as it came; so where the archive names the move as the originator of its copies, and where it does not.
TEST_F(Pacs, AnArchiveThatSendsAnInstanceAgainBringsTheStudy)
{
    const StudySet studies("studies");
    const std::string sent = studies.GetInstances(k_janesCT, false).at(0);
    for (const char* mode : {"resent", "resent-unnamed"})
    {
        const BadArchive archive(
            mode, {std::to_string(k_storePort), k_ownTitle, (studies.folder / (sent + ".dcm")).string()});
        EXPECT_EQ(m_query.Retrieve(archive.GetInfo(), "P1", k_janesCT), std::nullopt) << mode;
        // However many copies were sent, one file remains.
        ASSERT_THAT(Retrieved(), ElementsAre("CT." + sent)) << mode;
        // The manifest records the transfer syntax too, so a later copy in another syntax that
        // replaced the first would show here.
        EXPECT_EQ(ReadWithPython("dicom", RetrieveFolder() / ("CT." + sent)), studies.manifest[sent]) << mode;
    }
    // Read once after both modes, so neither of them may have had a copy refused.
    EXPECT_THAT(m_log->GetText(), Not(HasSubstr("was refused")));
}

/// The toolkit's archive names the move as the originator of the instances it sends, so that its copies take the place
/// of those that a stranger sent first: one calling from the archive's title, and one calling from a title of its own
/// that names this system's title and 1, the message ID that the toolkit gives a move, as their originator.
TEST_F(Pacs, TheArchivesCopiesTakeThePlaceOfAStrangersThatCameFirst)
{
    const StudySet studies("studies");
    Archive archive(k_toolkitArchive, studies);
    const std::vector<std::string> sent = studies.GetInstances(k_janesCT, k_toolkitArchive.sendsCompressed);
    std::string bytes = ZR::ReadWholeFile(studies.folder / (sent.at(0) + ".dcm")).value();
    // An exclusive or with a value other than zero is sure to change the byte. The stranger's copy
    // keeps the instance's UIDs but differs from the manifest, so the comparison below tells whose
    // copy was kept.
    bytes.back() ^= 0x5A;
    const bfs::path strangers = bfs::absolute("strangers-copy.dcm");
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before it is offered.
    std::ofstream(strangers.string(), std::ios::binary) << bytes;

    for (const auto& [calling, originator] :
         {std::pair<std::string, std::string>{k_archiveTitle, ""}, {"MISCHIEF", std::string(k_ownTitle) + "/1"}})
    {
        // A paused archive cannot answer the move, so the retrieve is held with its store open
        // until the stranger's copy is in.
        archive.Pause();
        // The launch policy matters: without it the call may be put off until get(), and no store
        // would listen while the stranger calls.
        std::future<std::optional<std::string>> loading =
            std::async(std::launch::async, [&] { return m_query.Retrieve(archive.GetInfo(), "P1", k_janesCT); });
        const std::vector<std::string> stranger = OfferCommand("hold", k_storePort, strangers, calling, originator);
        // Once the store listens.
        const auto deadline = std::chrono::steady_clock::now() + k_startTimeout;
        bool isStored = false;
        while (!isStored && std::chrono::steady_clock::now() < deadline)
            isStored = RunToCompletion(stranger) == 0;
        EXPECT_TRUE(isStored) << calling << ": the stranger's copy, stored first";
        archive.Resume();
        EXPECT_EQ(loading.get(), std::nullopt) << calling;
        for (const std::string& uid : sent)
            EXPECT_EQ(ReadWithPython("dicom", RetrieveFolder() / ("CT." + uid)), studies.manifest[uid])
                << calling << ": " << uid;
        // An equal count shows that the stranger's copy was replaced and not kept beside the
        // archive's.
        EXPECT_EQ(Retrieved().size(), sent.size()) << calling;
    }
}

/// Each move names a message ID drawn afresh, which the archive names as the originator of the copies it sends, so
/// that a stranger cannot name it: three moves name three IDs that neither are all alike nor count up.
TEST_F(Pacs, EachMoveNamesAMessageIdOfItsOwn)
{
    // This mode ends each move without sending anything, so three retrieves are quick and only
    // their requests matter.
    const BadArchive archive("moved-nothing");
    for (int move = 0; move < 3; ++move)
        m_query.Retrieve(archive.GetInfo(), "P1", k_janesCT);
    const std::vector<long> ids = archive.GetMoveMessageIds();
    ASSERT_EQ(ids.size(), 3u);
    // A message ID is a 16-bit number, and 0 is not accepted here.
    for (const long id : ids)
        EXPECT_TRUE(id > 0 && id <= 0xFFFF) << id;
    // Random draws may repeat, so the IDs need not all differ: 5, 5, 9 passes, while 5, 5, 5 fails
    // here and 5, 6, 7 fails below.
    EXPECT_FALSE(ids[0] == ids[1] && ids[1] == ids[2]) << ids[0];
    EXPECT_FALSE(ids[1] == ids[0] + 1 && ids[2] == ids[1] + 1) << ids[0];
}

/// Each call gives up once the archive has been silent for its timeout, rather than wait once more to end the
/// association.
TEST_F(Pacs, AnArchiveThatFallsSilentHoldsACallForOneTimeout)
{
    const BadArchive archive("silent");
    using Clock = std::chrono::steady_clock;
    // Takes any callable and returns how long it ran, by a clock that is not moved when the
    // system's time is set.
    const auto timed = [](auto call) {
        const Clock::time_point start = Clock::now();
        call();
        return Clock::now() - start;
    };
    // The search runs beside the retrieve, so the test lasts for one timeout instead of two, and
    // the silent peer has to hold both calls.
    std::future<Clock::duration> querying = std::async(
        std::launch::async, [&] { return timed([&] { EXPECT_TRUE(m_query.Query(archive.GetInfo(), {}).empty()); }); });
    const Clock::duration loading =
        timed([&] { EXPECT_NE(m_query.Retrieve(archive.GetInfo(), "P1", k_janesCT), std::nullopt); });
    // One and a half timeouts leave room for one wait but not for two: with the 30 s that the log
    // names, the bound is 45 s and two waits would take 60 s.
    const auto bound = std::chrono::seconds(DicomNetwork::k_timeoutSeconds * 3 / 2);
    EXPECT_LT(loading, bound);
    EXPECT_LT(querying.get(), bound);
    // One line for the search and one for the retrieve. The log is complete here because get()
    // above has awaited the search.
    EXPECT_EQ(Occurrences(m_log->GetText(), "The archive said nothing for 30 s: closing the connection"), 2u);
    EXPECT_THAT(m_log->GetText(), Not(HasSubstr("Sending C-FIND Request"))) << "nothing more asked of it";
}

TEST_F(Pacs, AnArchiveKilledMidMoveEndsTheRetrieve)
{
    // A hundred instances make it likely that the archive is still sending when the first file is
    // seen.
    const StudySet studies("many", 100);
    Archive archive(k_toolkitArchive, studies);
    std::future<void> loading =
        std::async(std::launch::async, [&] { m_query.Load(archive.GetInfo(), "P1", k_janesCT); });
    const auto deadline = std::chrono::steady_clock::now() + k_startTimeout;
    // Polls every millisecond, so as to stop the archive soon after its first instance has
    // arrived.
    while (Retrieved().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Pausing first freezes the archive at once, so it cannot send the rest of the study while it
    // is being stopped.
    archive.Pause();
    archive.Stop();
    // Two timeouts of 30 s and 10 s to spare. A retrieve that hangs fails this check.
    ASSERT_EQ(loading.wait_for(std::chrono::seconds(2 * 30 + 10)), std::future_status::ready);
    // get() throws again whatever the loading thread threw, so this shows that the broken move
    // ended without an exception.
    EXPECT_NO_THROW(loading.get());
    EXPECT_LT(Retrieved().size(), 100u) << "the archive was stopped before it had sent the study";
    // How the end of the connection appears depends on the moment at which the archive went, so
    // either of the two messages will do.
    EXPECT_THAT(m_log->GetText(),
                testing::AllOf(HasSubstr("Move Request Failed"),
                               testing::AnyOf(HasSubstr("Move SCU Failed"), HasSubstr("Peer Aborted Association"))));
}

TEST_F(Pacs, AnArchiveSendsTheStudyPastPeersThatStallTheStore)
{
    const StudySet studies("studies");
    Archive archive(k_toolkitArchive, studies);
    // Paused before the load starts, so that the peers take hold of the store before the archive
    // can call it.
    archive.Pause();
    SilentPeer peers("part-request", k_storePort, k_stalledPeers);
    std::future<void> loading =
        std::async(std::launch::async, [&] { m_query.Load(archive.GetInfo(), "P1", k_janesCT); });
    peers.WaitUntilSilent();
    // If the store had already cut the peers off, the archive would find it free and the test
    // would prove nothing.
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
    for (const char* mode : {"part-request", "trickle", "idle", "pdu-trickle", "echo-loop"})
    {
        // Each mode gets an archive and peers of its own, which end with the pass, so no peer of
        // one mode is left to hold the store in the next.
        Archive archive(k_toolkitArchive, studies);
        archive.Pause();
        // Read before the peers start, since the system's count also holds whatever overflowed
        // earlier.
        const long overflowsBefore = ListenOverflows();
        SilentPeer peers(mode, k_storePort, k_reconnectingPeers, SilentPeer::again);
        std::future<std::optional<std::string>> loading =
            std::async(std::launch::async, [&] { return m_query.Retrieve(archive.GetInfo(), "P1", k_janesCT); });
        // The archive resumes only once the peers have taken their places, so its own connection
        // has to get past them.
        peers.WaitUntilSilent();
        archive.Resume();
        ASSERT_EQ(loading.wait_for(std::chrono::seconds(2 * 30 + 10)), std::future_status::ready) << mode;
        EXPECT_EQ(loading.get(), std::nullopt) << mode;
        EXPECT_THAT(Retrieved(), UnorderedElementsAreArray(expected)) << mode;
        // An overflow would mean that a connection found the port's queue full, and the archive's
        // could have been that one.
        EXPECT_EQ(ListenOverflows(), overflowsBefore) << mode << ": every peer found room to wait at the port";
    }
    // Covers all five modes, so the two kinds of cut expected below need not both occur in each.
    const std::string log = m_log->GetText();
    // A peer whose request never came whole has given no title, so the log cannot name it. The
    // peers in the next check had their association accepted and are named SILENT.
    EXPECT_THAT(
        log, HasSubstr("Cut off a peer that did not give its title, with the association request not whole 2 s after "
                       "connecting"));
    EXPECT_THAT(log, HasSubstr("Cut off SILENT, with no instance of the study sent 2 s after the association was "
                               "accepted, while every association was taken"))
        << "the peers that had been answered were cut off early to make room";
    // That line would mean that a stalled peer kept its place for the longer limit of 10 s,
    // instead of giving way after 2 s while all places were taken.
    EXPECT_THAT(log, Not(HasSubstr("Cut off SILENT, silent for 10 s")));
    EXPECT_THAT(log, Not(HasSubstr("Cut off ARCHIVE")));
}

TEST_F(Pacs, TheArchiveListRoundTripsThroughTheSettings)
{
    m_query.SaveServers({});
    // An empty list is stored as JSON null and not as [], so loading has to take null for no
    // servers.
    EXPECT_EQ(ConfigManager::GetStringVariable("dicomServerJsonStr"), "null\n");
    EXPECT_TRUE(m_query.LoadServers().empty());

    const std::vector<DicomServerInfo> servers = {{"Main", "PACS1", "pacs.example.org", "104"},
                                                  {"Backup", "PACS2", "10.0.0.2", "11112"}};
    m_query.SaveServers(servers);
    // Written to a file so that a second JSON reader, Python's, can confirm that the stored text
    // is valid.
    ZR::ReplaceFile("servers.json", ConfigManager::GetStringVariable("dicomServerJsonStr"));
    const Json::Value read = ReadWithPython("json-members", "servers.json");
    ASSERT_EQ(read.size(), 2u) << "as Python's json reads it";
    for (const Json::Value& members : read)
        EXPECT_EQ(members, ParseJson(R"(["aeTitle", "host", "name", "port"])"));
    const std::vector<DicomServerInfo> loaded = m_query.LoadServers();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1].name + loaded[1].aeTitle + loaded[1].host + loaded[1].port, "BackupPACS210.0.0.211112");

    // Brackets nested 100,000 deep could exhaust the stack of a reader that recurses without a
    // limit; the text has to count as unreadable.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // Entries that are no objects are skipped, and the members of an object serve as well as the
    // items of an array. A text that breaks off after a whole entry still gives that entry, as the
    // last row shows.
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
    // A port stored as a number comes back as text, the form in which DicomServerInfo holds it.
    EXPECT_EQ(m_query.LoadServers().at(0).port, "104");
}
