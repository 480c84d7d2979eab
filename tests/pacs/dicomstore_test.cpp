#include "pacs/dicomstore.h"

#include "foundation/voxels/readers/dicom/dicomreader.h"
#include "pacs/pacstest.h"
#include "support/base/fewthreads.h"
#include "support/data/jsontext.h"

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcrleccd.h>
#include <dcmtk/dcmdata/dcrlecp.h>
#include <dcmtk/dcmjpls/djcodecd.h>
#include <dcmtk/dcmjpls/djcparam.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

#include <malloc.h>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;

namespace
{
using namespace PacsTests;

size_t ThreadCount() { return std::distance(bfs::directory_iterator("/proc/self/task"), bfs::directory_iterator()); }

/// The command of tests/support/services/dicompeer.py that offers one instance to the store at `port`, calling from
/// `calling`, after a pause of `holdSeconds` once the association is accepted, or, `spread`, spread over as long, in
/// PDUs as full as a sender held to `pduLimit` bytes fills them, if one is given.
enum class Offer
{
    hold,
    spread
};
std::vector<std::string> HoldingStoreCommand(int port, const bfs::path& instance, const std::string& calling,
                                             uint32_t holdSeconds, Offer offer = Offer::hold,
                                             std::optional<uint32_t> pduLimit = std::nullopt)
{
    std::string mode = offer == Offer::hold ? "hold" : "spread";
    if (pduLimit)
        mode += ":" + std::to_string(*pduLimit);
    std::vector<std::string> command = TestService("dicompeer.py");
    command.insert(command.end(), {"store", mode, std::to_string(port), k_ownTitle, instance.string(), calling,
                                   std::to_string(holdSeconds)});
    return command;
}

/// A copy of `instance` at `path` whose pixels fill many PDUs.
bfs::path Enlarged(const bfs::path& instance, const bfs::path& path)
{
    constexpr Uint16 k_side = 256;
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile(instance.c_str()).good());
    DcmDataset& dataset = *file.getDataset();
    const std::vector<Uint8> pixels(k_side * k_side, 0x5A);
    EXPECT_TRUE(dataset.putAndInsertUint16(DCM_Rows, k_side).good());
    EXPECT_TRUE(dataset.putAndInsertUint16(DCM_Columns, k_side).good());
    EXPECT_TRUE(dataset.putAndInsertUint8Array(DCM_PixelData, pixels.data(), pixels.size()).good());
    EXPECT_TRUE(file.saveFile(path.c_str(), dataset.getOriginalXfer()).good());
    return path;
}

/// The command of tests/support/services/dicompeer.py that offers the file to the store at `port` in its own
/// transfer syntax, calling from `calling`.
std::vector<std::string> OfferAsStoredCommand(int port, const bfs::path& file, const std::string& calling = "EVIL")
{
    std::vector<std::string> command = TestService("dicompeer.py");
    command.insert(command.end(), {"store", "as-stored", std::to_string(port), k_ownTitle, file.string(), calling});
    return command;
}

/// A decoder of the toolkit's, of lossless JPEG-LS or of RLE, registered before the store's own so that the toolkit
/// asks it first, that holds up every frame until the test lets it go. It gives up waiting, for good, after a bound
/// shorter than a peer waits for its answer, so that a store that waits for what the test waits for fails the test
/// rather than hanging it or its peers.
template <typename Decoder, typename Parameter>
class HeldDecoder : public Decoder
{
public:
    HeldDecoder() { DcmCodecList::registerCodec(this, nullptr, &m_parameter); }
    ~HeldDecoder() override { DcmCodecList::deregisterCodec(this); }
    HeldDecoder(const HeldDecoder&) = delete;
    HeldDecoder& operator=(const HeldDecoder&) = delete;

    /// Whether a frame came to be decoded before the bound.
    bool AwaitAFrame()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, k_bound, [this] { return m_isHolding; });
    }
    void LetGo()
    {
        const std::scoped_lock lock(m_mutex);
        m_isLetGo = true;
        m_changed.notify_all();
    }
    /// Whether a frame came to be decoded.
    bool WasAskedForAFrame() const
    {
        const std::scoped_lock lock(m_mutex);
        return m_isHolding;
    }
    /// Whether every frame that it held was let go before it gave up waiting.
    bool WasLetGoInTime() const
    {
        const std::scoped_lock lock(m_mutex);
        return !m_hasGivenUp;
    }

    OFCondition decodeFrame(const DcmRepresentationParameter* fromParameter, DcmPixelSequence* fragments,
                            const DcmCodecParameter* parameter, DcmItem* dataset, Uint32 frame, Uint32& startFragment,
                            void* buffer, Uint32 bufferBytes, OFString& colourModel) const override
    {
        {
            std::unique_lock lock(m_mutex);
            m_isHolding = true;
            m_changed.notify_all();
            if (!m_hasGivenUp && !m_changed.wait_for(lock, k_bound, [this] { return m_isLetGo; }))
                m_hasGivenUp = true;
        }
        return Decoder::decodeFrame(fromParameter, fragments, parameter, dataset, frame, startFragment, buffer,
                                    bufferBytes, colourModel);
    }

private:
    static constexpr std::chrono::seconds k_bound{15};
    const Parameter m_parameter;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable bool m_isHolding = false;
    mutable bool m_hasGivenUp = false;
    bool m_isLetGo = false;
};

using HeldJpegLsDecoder = HeldDecoder<DJLSLosslessDecoder, DJLSCodecParameter>;
using HeldRleDecoder = HeldDecoder<DcmRLECodecDecoder, DcmRLECodecParameter>;

/// A store that awaits Jane's CT from the archive while strangers, calling as SILENT and connecting anew each time they
/// are cut off, keep every association that it serves taken.
struct CrowdedStore
{
    explicit CrowdedStore(const bfs::path& folder, std::optional<uint16_t> moveMessageId = std::nullopt)
        : store({uint16_t(port), k_ownTitle, folder, k_janesCT, k_archiveTitle, moveMessageId})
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
} // namespace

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

/// Each transfer syntax that the store accepts is one that it reads, deflated Explicit VR Little Endian among them: an
/// instance offered in it alone is stored, and its file, as pydicom reads it, keeps that syntax and the pixel data's
/// bytes.
TEST_F(Pacs, TheStoreReadsAnInstanceInEachSyntaxThatItAccepts)
{
    const bfs::path syntaxes = bfs::absolute("syntaxes");
    std::vector<std::string> command = TestService("studies.py");
    command.insert(command.end(), {syntaxes.string(), "--each-syntax"});
    ASSERT_EQ(RunToCompletion(command), 0);
    const Json::Value sent = ParseJson(ZR::ReadWholeFile(syntaxes / "manifest.json").value_or(""));
    ASSERT_EQ(sent.size(), 21u) << "the syntaxes that the store accepts";

    const int port = FreePort();
    const bfs::path folder = StoreFolder();
    DicomStore store({uint16_t(port), k_ownTitle, folder, k_janesCT});
    ASSERT_TRUE(store.Start());
    for (const std::string& syntax : sent.getMemberNames())
    {
        command = TestService("dicompeer.py");
        command.insert(command.end(), {"store", "as-stored", std::to_string(port), k_ownTitle,
                                       (syntaxes / (syntax + ".dcm")).string()});
        EXPECT_EQ(RunToCompletion(command), 0) << syntax << " stored";
        EXPECT_EQ(ReadWithPython("dicom", folder / ("CT." + sent[syntax]["sop"].asString())), sent[syntax]) << syntax;
    }
    EXPECT_EQ(store.GetStoredCount(), 21);
}

TEST_F(Pacs, SilentPeersHoldTheStoreUpOnlyBriefly)
{
    const int port = FreePort();
    const bfs::path folder = StoreFolder();
    DicomStore store({uint16_t(port), k_ownTitle, folder, k_janesCT});
    ASSERT_TRUE(store.Start());

    using std::chrono::seconds;
    // A request, or a PDU after it, that comes a byte at a time has one bound for the whole of it, however short each
    // pause.
    for (const auto& [mode, cutOff] : {std::pair{"part-request", seconds(DicomStore::k_requestSeconds)},
                                       {"trickle", seconds(DicomStore::k_requestSeconds)},
                                       {"idle", seconds(DicomStore::k_idleSeconds)},
                                       {"pdu-trickle", seconds(DicomStore::k_idleSeconds)}})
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
                               HasSubstr(" times, with no instance of the study sent 2 s after"),
                               Not(HasSubstr(std::string(1, '\0')))));
    const std::string log = m_log->GetText();
    EXPECT_THAT(log, HasSubstr("Cut off " + shown + ", with no instance of the study sent 2 s after"));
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
    EXPECT_EQ(crowded.store.GetStoredCount(), 2) << "the second alike the first, and counted";

    using Cut = DicomStore::CutCount;
    const std::vector<Cut> cuts = crowded.store.GetCuts();
    EXPECT_THAT(cuts, Not(testing::Contains(testing::Field(&Cut::callingTitle, "MISCHIEF"))));
    EXPECT_THAT(cuts,
                testing::Contains(testing::AllOf(testing::Field(&Cut::callingTitle, "SILENT"),
                                                 testing::Field(&Cut::reason, DicomStore::Cut::NoInstanceWhileCrowded),
                                                 testing::Field(&Cut::count, testing::Gt(1)))));
    const std::string log = m_log->GetText();
    EXPECT_EQ(Occurrences(log, "Cut off SILENT, with no instance of the study sent 2 s after the association was "
                               "accepted, while every association was taken"),
              1u);
    EXPECT_THAT(log, Not(HasSubstr("DIMSE failure"))) << "no line of the toolkit's for each cut";
    EXPECT_THAT(log, HasSubstr("Associations from MISCHIEF are taken for the archive's"));
}

/// While every association is taken, an association whose first instance is coming, without a pause as long as a
/// stranger may make, in PDUs as full as a sender of a large instance fills them, is not cut off in the middle of it,
/// however long the whole takes, so that an archive that sends a large instance, or over a slow link, gets the study
/// through a crowd, whatever title it calls from and whatever PDU its settings hold it to.
TEST_F(Pacs, AFirstInstanceThatTakesLongerThanAStrangerMayPauseComesWholeBehindACrowd)
{
    const CrowdedStore crowded(StoreFolder());
    const bfs::path instance = Enlarged(crowded.instance, bfs::absolute("enlarged.dcm"));
    const uint32_t spread = 2 * DicomStore::k_requestSeconds;
    // Each from a title of its own, so that none is the archive's for an instance that another sent. A stock sender
    // may be held to PDUs of 4 KiB, the least that the toolkit lets a peer ask for.
    for (const auto& [calling, pduLimit] : {std::pair{"ARCHSTORE", std::optional<uint32_t>()},
                                            {"ARCH8192", std::optional<uint32_t>(8192)},
                                            {"ARCH4096", std::optional<uint32_t>(4096)}})
    {
        EXPECT_EQ(
            RunToCompletion(HoldingStoreCommand(crowded.port, instance, calling, spread, Offer::spread, pduLimit)), 0)
            << calling << ": stored, its PDUs spread over " << spread << " s";
    }
    EXPECT_EQ(crowded.store.GetStoredCount(), 3);
    EXPECT_THAT(crowded.store.DescribeCuts(), Not(HasSubstr("ARCH")));
}

/// A request that names the move as its originator makes its association the archive's at once, whatever title it
/// calls from, so that it keeps the archive's patience while every association is taken, inside its first instance too.
TEST_F(Pacs, AnAssociationWhoseRequestNamesTheMoveKeepsTheArchivesPatienceBehindACrowd)
{
    constexpr uint16_t k_move = 7;
    const CrowdedStore crowded(StoreFolder(), k_move);
    const std::string pause = std::to_string(DicomStore::k_requestSeconds + 2);
    for (const auto& [originator, isStored] :
         {std::pair{std::string(), false}, {std::string(k_ownTitle) + "/" + std::to_string(k_move), true}})
    {
        std::vector<std::string> command = TestService("dicompeer.py");
        command.insert(command.end(), {"store", "pause-inside", std::to_string(crowded.port), k_ownTitle,
                                       crowded.instance.string(), "ELSEWHERE", pause});
        if (!originator.empty())
            command.push_back(originator);
        EXPECT_EQ(RunToCompletion(command) == 0, isStored) << (originator.empty() ? "naming no move" : originator);
    }
    EXPECT_EQ(crowded.store.GetStoredCount(), 1);
}

/// While every association is taken, a peer that has sent no instance of the study keeps its association only
/// briefly, whatever title it calls from and whatever else it sends, so that one that waits for an association, as the
/// archive's sub-association does, gets it within its own timeout.
TEST_F(Pacs, TheStoreServesABoundedNumberOfAssociationsSideBySide)
{
    // Longer than a peer that has sent nothing may keep its association while the store is full, shorter than one may
    // pause otherwise.
    const std::string acseSeconds = std::to_string((DicomStore::k_requestSeconds + DicomStore::k_idleSeconds) / 2);
    // The peers call as SILENT: strangers, or strangers under the archive's title. The store tells why it cut them off,
    // once, and no line of the toolkit's for each cut.
    const std::string noInstance = "with no instance of the study sent 2 s after the association was accepted, while "
                                   "every association was taken;";
    const std::string trickled =
        "with an instance coming in PDUs shorter than 2048 bytes 2 s after the association was "
        "accepted, while every association was taken, and that instance was not stored;";
    struct Row
    {
        const char* mode;
        const char* archiveTitle;
        const std::string& cut;
    };
    for (const auto& [mode, archiveTitle, cut] : {Row{"idle", "ARCHIVE", noInstance},
                                                  {"idle", "SILENT", noInstance},
                                                  {"pdu-trickle", "ARCHIVE", noInstance},
                                                  {"echo-loop", "ARCHIVE", noInstance},
                                                  {"echo-loop", "SILENT", noInstance},
                                                  {"store-trickle", "ARCHIVE", trickled}})
    {
        const int port = FreePort();
        DicomStore store({uint16_t(port), k_ownTitle, StoreFolder(), k_janesCT, archiveTitle});
        const size_t threadsBefore = ThreadCount();
        ASSERT_TRUE(store.Start());

        SilentPeer peers(mode, port, int(DicomStore::k_maxAssociations));
        peers.WaitUntilSilent();
        ASSERT_FALSE(peers.HasEnded()) << mode;
        EXPECT_EQ(ThreadCount(), threadsBefore + DicomStore::k_maxAssociations)
            << mode << ": one thread for each association";
        std::vector<std::string> impatientEcho{"echoscu", "-aec", k_ownTitle, "-ta", acseSeconds};
        impatientEcho.insert(impatientEcho.end(), {"127.0.0.1", std::to_string(port)});
        EXPECT_EQ(RunToCompletion(impatientEcho), 0) << mode << ", " << archiveTitle << " awaited";
        EXPECT_EQ(ThreadCount(), threadsBefore + DicomStore::k_maxAssociations) << mode;
        const std::string log = m_log->GetText();
        EXPECT_THAT(log, HasSubstr("Cut off SILENT, " + cut)) << mode;
        EXPECT_THAT(log, Not(HasSubstr("Store SCP Failed"))) << mode;
    }
    EXPECT_THAT(m_log->GetText(), Not(HasSubstr("a peer that did not give its title")))
        << "the peers that aborted, and every other, told of by their title";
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
    EXPECT_EQ(store.GetStoredCount(), 3) << "each copy answered as stored";
    EXPECT_EQ(Occurrences(m_log->GetText(), "LOADER sent again an instance that the store holds"), 1u);
    EXPECT_THAT(m_log->GetText(), Not(HasSubstr("overwriting")));
    EXPECT_THAT(FilesIn(folder), ElementsAre("CT." + asked));
}

/// Within one retrieve the store keeps one copy of an instance, of whatever class: the first whole one, unless the
/// archive's comes later. Another caller's copy that differs is refused, and told of once for each caller with whose
/// copy is kept, so that a stranger cannot put its pixels in the place of the archive's; a copy whose place another
/// takes is told of with who sent each. The archive's copy is one
/// whose request names the move as its originator, from whatever title, and of two that do, the one from the title that
/// the archive is called by; where the archive names none, one from that title. A copy cut short counts for nothing. Of
/// the copies answered as stored, those from the most trusted sender that had one answered so count toward what the
/// archive counts, and no stranger's beside them, whether its place was taken or not.
TEST_F(Pacs, TheStoreKeepsOneCopyOfAnInstanceTheArchivesWhereOneCame)
{
    const StudySet studies("studies");
    const bfs::path archives = studies.folder / (studies.GetInstances(k_janesCT, false).at(0) + ".dcm");
    std::string bytes = ZR::ReadWholeFile(archives).value();
    bytes.back() ^= 0x5A;
    const bfs::path strangers = bfs::absolute("strangers-copy.dcm");
    std::ofstream(strangers.string(), std::ios::binary) << bytes;
    const std::string ctClass = std::string("1.2.840.10008.5.1.4.1.1.2") + '\0';
    const std::string mrClass = std::string("1.2.840.10008.5.1.4.1.1.4") + '\0';
    for (size_t at; (at = bytes.find(ctClass)) != std::string::npos;)
        bytes.replace(at, ctClass.size(), mrClass);
    const bfs::path strangersMR = bfs::absolute("strangers-copy-mr.dcm");
    std::ofstream(strangersMR.string(), std::ios::binary) << bytes;
    // The pixel data ends each file.
    const auto pixelsEndingOf = [](const bfs::path& file) {
        const std::string all = ZR::ReadWholeFile(file).value_or("");
        return all.substr(all.size() - std::min<size_t>(all.size(), 256));
    };
    ASSERT_NE(pixelsEndingOf(archives), pixelsEndingOf(strangers));

    constexpr uint16_t k_move = 7;
    const std::string move = std::string(k_ownTitle) + "/" + std::to_string(k_move);
    const std::string otherMove = std::string(k_ownTitle) + "/" + std::to_string(k_move + 1);
    // The lines that tell who sent the copy kept beside one refused, and who sent the copy whose place another took.
    const std::string naming = " naming the move as its originator";
    const auto refused = [](const std::string& calling, const std::string& kept) {
        return calling +
               " sent a copy of an instance that the store holds from this retrieve, which differs from it "
               "and was refused; the store keeps the copy that it holds, which " +
               kept + "; later ones alike are only counted";
    };
    const std::string instance = studies.GetInstances(k_janesCT, false).at(0);
    const bfs::path stored = StoreFolder() / ("CT." + instance);
    const auto replaced = [&stored](const std::string& held, const std::string& taking) {
        return "DICOM file already exists, overwriting: " + stored.string() + ", which " + held +
               ", with the copy that " + taking;
    };
    // A stranger's copy of another class lies at a path of its own, which the archive's does not overwrite.
    const bfs::path storedMR = stored.parent_path() / ("MR." + instance);
    const auto replacedMR = [&](const std::string& held, const std::string& taking) {
        return "DICOM file of the instance already exists, replacing: " + storedMR.string() + ", which " + held +
               ", with the copy that " + taking + ", written to " + stored.string();
    };
    const auto isToldOfACopyKept = [](const std::string& line) {
        return line.find("already exists") != std::string::npos ||
               line.find("the store keeps the copy that it holds, which") != std::string::npos;
    };
    struct Copy
    {
        const char* mode;
        const char* calling;
        const bfs::path& file;
        /// Whether the peer ends well: for a whole copy, whether the store answered it as stored.
        bool peerSucceeds;
        /// The originator that the request names, if any.
        std::string originator = {};
    };
    struct Row
    {
        std::string name;
        std::vector<Copy> copies;
        const bfs::path& kept;
        int counted;
        /// The lines that tell who sent a copy kept or replaced, in turn.
        std::vector<std::string> told = {};
    };
    std::vector<Row> rows{
        {"the archive's first",
         {{"hold", "ARCHIVE", archives, true},
          {"hold", "EVIL", strangers, false},
          {"hold", "EVIL", strangers, false},
          {"hold", "ARCHIVE", archives, true}},
         archives,
         2,
         {refused("EVIL", "ARCHIVE sent")}},
        {"the archive's again in another transfer syntax",
         {{"hold", "ARCHIVE", archives, true}, {"explicit", "ARCHIVE", archives, true}},
         archives,
         2},
        {"strangers alone",
         {{"hold", "EVIL", strangers, true}, {"hold", "MISCHIEF", archives, false}},
         strangers,
         1,
         {refused("MISCHIEF", "EVIL sent")}},
        {"a copy cut short first",
         {{"cut-data-set", "ARCHIVE", archives, true}, {"hold", "EVIL", strangers, true}},
         strangers,
         1},
        {"one alike the archive's that names the move, then one from the archive's title that names none",
         {{"hold", "MISCHIEF", archives, true, move}, {"hold", "ARCHIVE", archives, true}},
         archives,
         1},
        {"the move's from another title first, then a stranger's under the archive's title",
         {{"hold", "ELSEWHERE", archives, true, move},
          {"hold", "ARCHIVE", strangers, false},
          {"explicit", "ELSEWHERE", archives, true, move}},
         archives,
         2,
         {refused("ARCHIVE", "ELSEWHERE sent" + naming)}},
        {"a stranger's under the archive's title, then a copy that names another move",
         {{"hold", "ARCHIVE", strangers, true}, {"hold", "ELSEWHERE", archives, false, otherMove}},
         strangers,
         1,
         {refused("ELSEWHERE", "ARCHIVE sent")}},
        {"a stranger's that names the move first, then the archive's that names it",
         {{"hold", "ELSEWHERE", strangers, true, move},
          {"hold", "ARCHIVE", archives, true, move},
          {"hold", "ELSEWHERE", strangers, false, move}},
         archives,
         1,
         {replaced("ELSEWHERE sent" + naming, "ARCHIVE sent" + naming), refused("ELSEWHERE", "ARCHIVE sent" + naming)}},
        {"the archive's that names the move first, then a stranger's that names it",
         {{"hold", "ARCHIVE", archives, true, move}, {"hold", "ELSEWHERE", strangers, false, move}},
         archives,
         1,
         {refused("ELSEWHERE", "ARCHIVE sent" + naming)}},
        {"a stranger's alike the archive's first, then the archive's that names the move",
         {{"hold", "EVIL", archives, true}, {"explicit", "ARCHIVE", archives, true, move}},
         archives,
         1,
         {replaced("EVIL sent", "ARCHIVE sent" + naming)}},
    };
    // The archive's copy takes the place of a stranger's that came first, of the archive's class or of another.
    struct StrangersClass
    {
        const char* words;
        const bfs::path& file;
        std::function<std::string(const std::string& held, const std::string& taking)> replaced;
    };
    for (const auto& [classWords, file, replaced] :
         {StrangersClass{"", strangers, replaced}, StrangersClass{" of another class", strangersMR, replacedMR}})
    {
        rows.push_back(
            {std::string("a stranger's") + classWords + " first",
             {{"hold", "EVIL", file, true}, {"hold", "ARCHIVE", archives, true}, {"hold", "EVIL", file, false}},
             archives,
             1,
             {replaced("EVIL sent", "ARCHIVE sent"), refused("EVIL", "ARCHIVE sent")}});
        rows.push_back({std::string("a stranger's") + classWords + " under the archive's title first, then the move's",
                        {{"hold", "ARCHIVE", file, true}, {"hold", "ELSEWHERE", archives, true, move}},
                        archives,
                        1,
                        {replaced("ARCHIVE sent", "ELSEWHERE sent" + naming)}});
    }
    for (const Row& row : rows)
    {
        const size_t logBefore = m_log->GetText().size();
        const int port = FreePort();
        const bfs::path folder = StoreFolder();
        std::optional<DicomStore> store(
            std::in_place, DicomStore::Settings{uint16_t(port), k_ownTitle, folder, k_janesCT, "ARCHIVE", k_move});
        ASSERT_TRUE(store->Start());
        for (const Copy& copy : row.copies)
            EXPECT_EQ(RunToCompletion(OfferCommand(copy.mode, port, copy.file, copy.calling, copy.originator)) == 0,
                      copy.peerSucceeds)
                << row.name << ": " << copy.calling;
        EXPECT_EQ(store->GetStoredCount(), row.counted) << row.name;
        store.reset();
        const std::vector<std::string> files = FilesIn(folder);
        ASSERT_EQ(files.size(), 1u) << row.name;
        EXPECT_EQ(pixelsEndingOf(folder / files.at(0)), pixelsEndingOf(row.kept)) << row.name;
        EXPECT_THAT(files.at(0), testing::StartsWith("CT.")) << row.name;
        std::vector<std::string> told;
        std::istringstream lines(m_log->GetText().substr(logBefore));
        for (std::string line; std::getline(lines, line);)
            if (isToldOfACopyKept(line))
                told.push_back(line);
        EXPECT_THAT(told, ElementsAreArray(row.told)) << row.name;
    }
    const std::string log = m_log->GetText();
    EXPECT_EQ(Occurrences(log, "EVIL sent a copy of an instance that the store holds from this retrieve, which differs "
                               "from it and was refused"),
              3u)
        << "once in each store that refused it";
    EXPECT_THAT(log, HasSubstr("EVIL 2 times sent a copy of an instance"));
    EXPECT_THAT(log, Not(HasSubstr("keeps the first whole copy")))
        << "where a stranger's copy came first, the copy kept beside EVIL's refused one is the archive's, which came "
           "later";
}

/// Of each instance, the copies answered as stored from the most trusted sender that had one answered so count toward
/// what the archive counts, so that every copy of an archive counts, however it names the move on each instance and
/// whichever titles it calls from, a copy that it sent again too; and a stranger's copy beside a more trusted one,
/// before it or after, counts for nothing.
TEST_F(Pacs, TheStoreCountsEveryCopyOfTheArchivesAndNoStrangersBesideThem)
{
    const StudySet studies("two-instances", 2);
    const std::vector<std::string> instances = studies.GetInstances(k_janesCT);
    ASSERT_EQ(instances.size(), 2u);
    constexpr uint16_t k_move = 7;
    const std::string move = std::string(k_ownTitle) + "/" + std::to_string(k_move);
    struct Copy
    {
        const char* mode;
        const char* calling;
        size_t instance;
        std::string originator = {};
    };
    struct Row
    {
        const char* name;
        std::vector<Copy> copies;
        int counted;
    };
    const Row rows[] = {
        {"naming the move on one instance only", {{"hold", "ARCHIVE", 0, move}, {"hold", "ARCHIVE", 1}}, 2},
        {"from another title, naming the move on one instance only",
         {{"hold", "ELSEWHERE", 0, move}, {"hold", "ELSEWHERE", 1}},
         2},
        {"from the title it is called by and from another, naming no move",
         {{"hold", "ARCHIVE", 0}, {"hold", "NODE2", 1}},
         2},
        {"sending an instance again",
         {{"hold", "ARCHIVE", 0, move}, {"explicit", "ARCHIVE", 0, move}, {"hold", "ARCHIVE", 1, move}},
         3},
        {"a stranger's copies alike the archive's, before one and after the other",
         {{"hold", "EVIL", 0}, {"hold", "ARCHIVE", 0, move}, {"hold", "ARCHIVE", 1, move}, {"hold", "EVIL", 1}},
         2},
        {"a stranger's alike under the archive's title, the archive calling from another and naming no move",
         {{"hold", "ELSEWHERE", 0}, {"hold", "ELSEWHERE", 1}, {"hold", "ARCHIVE", 0}},
         2},
    };
    for (const Row& row : rows)
    {
        const int port = FreePort();
        const bfs::path folder = StoreFolder();
        DicomStore store({uint16_t(port), k_ownTitle, folder, k_janesCT, k_archiveTitle, k_move});
        ASSERT_TRUE(store.Start());
        for (const Copy& copy : row.copies)
        {
            const bfs::path file = studies.folder / (instances.at(copy.instance) + ".dcm");
            EXPECT_EQ(RunToCompletion(OfferCommand(copy.mode, port, file, copy.calling, copy.originator)), 0)
                << row.name << ": " << copy.calling << " answered as stored";
        }
        EXPECT_EQ(store.GetStoredCount(), row.counted) << row.name;
        EXPECT_EQ(FilesIn(folder).size(), instances.size()) << row.name;
    }
}

/// The store digests a copy as it came: it keeps the first copy of an instance, and answers one alike it as it came,
/// without decoding their pixels, so that what a header declares costs it nothing. Only a copy that differs as it came
/// has the two decoded, to tell whether their values are alike.
TEST_F(Pacs, OnlyACopyThatDiffersAsItCameIsDecoded)
{
    const bfs::path copies = WriteLargeFrames();
    const int port = FreePort();
    DicomStore store({uint16_t(port), k_ownTitle, StoreFolder(), k_janesCT});
    ASSERT_TRUE(store.Start());
    // What the JPEG decoder says of the second frame of the copy, cut short.
    const std::string decodersWords = "Corrupt JPEG data";
    for (const char* copy : {"first", "again"})
    {
        EXPECT_EQ(RunToCompletion(OfferAsStoredCommand(port, copies / "jpeg-cut.dcm")), 0) << copy;
        EXPECT_THAT(m_log->GetText(), Not(HasSubstr(decodersWords))) << copy;
    }
    EXPECT_NE(RunToCompletion(OfferAsStoredCommand(port, copies / "jpeg-ls.dcm")), 0) << "other values, refused";
    EXPECT_THAT(m_log->GetText(), HasSubstr(decodersWords)) << "the copy held, decoded to be compared";
    EXPECT_EQ(store.GetStoredCount(), 2);
}

/// Two copies that differ as they came, in JPEG-LS and in RLE, of a stranger's instance whose header declares 256 MiB
/// of frames, are told alike by a store with room for half of that: each copy is decoded a frame at a time, whoever
/// sends it.
TEST_F(Pacs, CopiesAreComparedAFrameAtATimeWhateverTheirHeadersDeclare)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "The instrumented allocator stops for good when its address space runs out";
#endif
    constexpr rlim_t k_room = 128 << 20;
    const bfs::path copies = WriteLargeFrames();
    const int port = FreePort();
    const bfs::path folder = StoreFolder();
    int ready[2], stop[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(stop), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The store, in a child with the room: it says when it listens, and ends with the count of copies stored
        // once the test closes its pipe.
        close(ready[0]);
        close(stop[1]);
        // One heap for every thread, so that the room is not taken by the address space that each new thread's heap
        // sets aside.
        mallopt(M_ARENA_MAX, 1);
        const rlimit limit{FewThreads::GetAddressSpace() + k_room, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        int stored = -1;
        {
            DicomStore store({uint16_t(port), k_ownTitle, folder, k_janesCT});
            char signal = 0;
            if (store.Start() && write(ready[1], &signal, 1) == 1)
                while (read(stop[0], &signal, 1) > 0)
                    ;
            stored = store.GetStoredCount();
        }
        _exit(stored);
    }
    close(ready[1]);
    close(stop[0]);
    char signal = 0;
    EXPECT_EQ(read(ready[0], &signal, 1), 1) << "the store listens";
    for (const char* file : {"jpeg-ls.dcm", "rle.dcm"})
        EXPECT_EQ(RunToCompletion(OfferAsStoredCommand(port, copies / file)), 0) << file << " answered as stored";
    close(stop[1]);
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2) << "copies stored";
    EXPECT_EQ(FilesIn(folder).size(), 1u);
}

/// A copy whose header declares more pixels than an uncompressed copy can hold, or a frame larger than a frame may
/// take, is not decoded to be compared: of two such copies of an instance from two strangers, whose frames are alike
/// but which differ as they came, the second is refused, and said to be so without being compared, with who sent the
/// copy kept.
TEST_F(Pacs, NoCopyIsDecodedBeyondThePixelsOfAnUncompressedCopy)
{
    const bfs::path copies = WriteLargeFrames();
    for (const auto& [first, second] :
         {std::pair("beyond.dcm", "beyond-untabled.dcm"), std::pair("wide.dcm", "wide-untabled.dcm")})
    {
        const int port = FreePort();
        DicomStore store({uint16_t(port), k_ownTitle, StoreFolder(), k_janesCT});
        ASSERT_TRUE(store.Start());
        EXPECT_EQ(RunToCompletion(OfferAsStoredCommand(port, copies / first, "MISCHIEF")), 0)
            << first << ", the first, kept";
        EXPECT_NE(RunToCompletion(OfferAsStoredCommand(port, copies / second)), 0) << second << " not decoded";
        EXPECT_EQ(store.GetStoredCount(), 1) << second;
    }
    const std::string log = m_log->GetText();
    EXPECT_EQ(Occurrences(log, "\nEVIL sent a copy of an instance that the store holds from this retrieve, which "
                               "differs from it as it came and was refused without their values being compared, as "
                               "one of the two declares a frame of more than 64 MiB, or 4 GiB of pixels or more, which "
                               "the store does not decode; the store keeps the copy that it holds, which MISCHIEF "
                               "sent; later ones alike are only counted\n"),
              2u)
        << "once in each store";
    EXPECT_THAT(log, Not(HasSubstr("which differs from it and was refused")));
}

/// A copy that differs from the one held as it came holds up no other copy of its instance while the two are decoded
/// to be compared: the move's copy, which takes the place of a stranger's whatever its values, is put in place and
/// answered while the held copy's decoding is held up, and the stranger's copy is then compared with it. What the
/// decoder then makes of the rest of the held copy, read from the move's shorter file that took its place, is of a
/// comparison that does not count, and is not told of the stranger's whole copy.
TEST_F(Pacs, TheMovesCopyIsAnsweredWhileAnotherCopyOfItsInstanceIsCompared)
{
    const bfs::path copies = WriteLargeFrames();
    HeldRleDecoder decoder;
    constexpr uint16_t k_move = 7;
    const int port = FreePort();
    DicomStore store({uint16_t(port), k_ownTitle, StoreFolder(), k_janesCT, "ARCHIVE", k_move});
    ASSERT_TRUE(store.Start());
    ASSERT_EQ(RunToCompletion(OfferAsStoredCommand(port, copies / "rle.dcm")), 0) << "the stranger's first copy";
    std::future<int> compared =
        std::async(std::launch::async, RunToCompletion, OfferAsStoredCommand(port, copies / "jpeg-ls.dcm"));
    ASSERT_TRUE(decoder.AwaitAFrame()) << "the held copy in RLE decoded to be compared";

    std::vector<std::string> moves = TestService("dicompeer.py");
    moves.insert(moves.end(),
                 {"store", "as-stored", std::to_string(port), k_ownTitle, (copies / "jpeg-ls.dcm").string(), "ARCHIVE",
                  "0", std::string(k_ownTitle) + "/" + std::to_string(k_move)});
    EXPECT_EQ(RunToCompletion(moves), 0) << "the move's copy answered as stored";
    decoder.LetGo();
    EXPECT_EQ(compared.get(), 0) << "the stranger's copy in JPEG-LS, alike the move's";
    EXPECT_TRUE(decoder.WasLetGoInTime()) << "the move's copy was answered while the held copy's decoding was held up";
    EXPECT_EQ(store.GetStoredCount(), 1) << "the move's copy, and neither of the stranger's";
    EXPECT_THAT(m_log->GetText(), Not(HasSubstr("decoder complained of")));
}

/// A store that stops ends the comparisons under way and those waiting for their turn, rather than waiting for a
/// stranger's decoding: a stranger's copy that waits behind another's comparison, whose decoding the test holds up, is
/// refused as not compared once the store is told to stop, and so is the one under way, once it is let go, each told
/// with who sent the copy kept. The copies held stay, the archive's among them.
TEST_F(Pacs, AStoreThatStopsEndsTheComparisonsOfStrangersCopies)
{
    const bfs::path copies = WriteLargeFrames();
    HeldJpegLsDecoder decoder;
    const StudySet studies("studies");
    const bfs::path archives = studies.folder / (studies.GetInstances(k_janesCT, false).at(0) + ".dcm");
    constexpr uint16_t k_move = 7;
    const int port = FreePort();
    const bfs::path folder = StoreFolder();
    std::optional<DicomStore> store(
        std::in_place, DicomStore::Settings{uint16_t(port), k_ownTitle, folder, k_janesCT, "ARCHIVE", k_move});
    ASSERT_TRUE(store->Start());
    std::vector<std::string> moves = TestService("dicompeer.py");
    moves.insert(moves.end(), {"store", "as-stored", std::to_string(port), k_ownTitle, archives.string(), "ARCHIVE",
                               "0", std::string(k_ownTitle) + "/" + std::to_string(k_move)});
    ASSERT_EQ(RunToCompletion(moves), 0) << "the move's copy";
    ASSERT_EQ(RunToCompletion(OfferAsStoredCommand(port, copies / "jpeg-ls.dcm", "MISCHIEF")), 0)
        << "the stranger's first copy";

    std::future<int> underWay =
        std::async(std::launch::async, RunToCompletion, OfferAsStoredCommand(port, copies / "rle.dcm"));
    ASSERT_TRUE(decoder.AwaitAFrame()) << "the held copy in JPEG-LS decoded to be compared";
    std::future<int> waiting =
        std::async(std::launch::async, RunToCompletion, OfferAsStoredCommand(port, copies / "rle.dcm"));
    const auto deadline = std::chrono::steady_clock::now() + k_startTimeout;
    while (Occurrences(m_log->GetText(), "Received Store Request (") < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::future<void> stopped = std::async(std::launch::async, [&store] { store.reset(); });
    EXPECT_NE(waiting.get(), 0) << "the copy that waited for its turn refused";
    decoder.LetGo();
    EXPECT_NE(underWay.get(), 0) << "the copy under way refused";
    stopped.get();
    EXPECT_TRUE(decoder.WasLetGoInTime()) << "the waiting copy was answered while the other's decoding was held up";

    const std::string notCompared = "sent a copy of an instance that the store holds from this retrieve, which "
                                    "differs from it as it came and was refused without their values being compared, "
                                    "as the store was stopping";
    const std::string log = m_log->GetText();
    EXPECT_EQ(Occurrences(log, "\nEVIL " + notCompared +
                                   "; the store keeps the copy that it holds, which MISCHIEF sent; later ones alike "
                                   "are only counted\n"),
              1u);
    EXPECT_THAT(log, HasSubstr("EVIL 2 times " + notCompared));
    const auto ending = [](const bfs::path& file) {
        const std::string all = ZR::ReadWholeFile(file).value_or("");
        return all.substr(all.size() - std::min<size_t>(all.size(), 256));
    };
    std::set<std::string> kept;
    for (const std::string& file : FilesIn(folder))
        kept.insert(ending(folder / file));
    EXPECT_EQ(kept, (std::set<std::string>{ending(archives), ending(copies / "jpeg-ls.dcm")}));
}

/// What a stranger sent before costs the archive's copies no decoding. A copy from the archive's title that differs as
/// it came from a stranger's held copy takes its place with neither of them decoded: the stranger's copy in JPEG-LS,
/// which declares 256 MiB of frames, gives the decoder no frame, and the archive's in RLE is kept, though their values
/// are alike. Where the stranger borrowed the archive's title, its copy is kept, and one that declares other frames is
/// told from it by their values beside the pixels alone: the archive's two frames are refused with neither decoded.
TEST_F(Pacs, WhatAStrangerSentBeforeCostsTheArchivesCopiesNoDecoding)
{
    const bfs::path copies = WriteLargeFrames();
    struct Row
    {
        const char* strangersTitle;
        const char* archivesCopy;
        bool isStored;
        E_TransferSyntax keptSyntax;
        long keptFrames;
    };
    const Row rows[] = {
        {"EVIL", "rle.dcm", true, EXS_RLELossless, 128},
        {"ARCHIVE", "jpeg-ls-two.dcm", false, EXS_JPEGLSLossless, 128},
    };
    for (const Row& row : rows)
    {
        HeldJpegLsDecoder decoder;
        decoder.LetGo();
        const int port = FreePort();
        const bfs::path folder = StoreFolder();
        std::optional<DicomStore> store(std::in_place,
                                        DicomStore::Settings{uint16_t(port), k_ownTitle, folder, k_janesCT, "ARCHIVE"});
        ASSERT_TRUE(store->Start());
        const auto offer = [port](const bfs::path& file, const char* calling) {
            std::vector<std::string> command = TestService("dicompeer.py");
            command.insert(command.end(),
                           {"store", "as-stored", std::to_string(port), k_ownTitle, file.string(), calling});
            return RunToCompletion(command);
        };
        ASSERT_EQ(offer(copies / "jpeg-ls.dcm", row.strangersTitle), 0)
            << row.strangersTitle << ": the stranger's copy";
        EXPECT_EQ(offer(copies / row.archivesCopy, "ARCHIVE") == 0, row.isStored) << row.strangersTitle;
        EXPECT_FALSE(decoder.WasAskedForAFrame()) << row.strangersTitle << ": a copy decoded";
        EXPECT_EQ(store->GetStoredCount(), 1)
            << row.strangersTitle << ": the copy held, and not one whose place it took";
        store.reset();

        const std::vector<std::string> files = FilesIn(folder);
        ASSERT_EQ(files.size(), 1u) << row.strangersTitle;
        DcmFileFormat kept;
        ASSERT_TRUE(kept.loadFile((folder / files.at(0)).c_str()).good()) << row.strangersTitle;
        long frames = 0;
        kept.getDataset()->findAndGetLongInt(DCM_NumberOfFrames, frames);
        EXPECT_EQ(kept.getDataset()->getOriginalXfer(), row.keptSyntax) << row.strangersTitle;
        EXPECT_EQ(frames, row.keptFrames) << row.strangersTitle;
    }
}

/// The store's decoders are its own: the volume reader's cleaning up of the toolkit's decoders for the process, while
/// the store serves, leaves it telling a copy in lossless JPEG alike the one it holds uncompressed.
TEST_F(Pacs, TheStoreDecodesWhateverTheReaderCleansUp)
{
    const StudySet studies("studies");
    const std::vector<std::string> instances = studies.GetInstances(k_janesCT);
    const auto compressed = std::find_if(instances.begin(), instances.end(),
                                         [&](const std::string& uid) { return studies.IsCompressed(uid); });
    ASSERT_NE(compressed, instances.end());
    const bfs::path jpeg = studies.folder / (*compressed + ".dcm");
    const bfs::path plain = bfs::absolute("decompressed.dcm");
    ASSERT_EQ(RunToCompletion({"dcmdjpeg", jpeg.string(), plain.string()}), 0);

    const int port = FreePort();
    DicomStore store({uint16_t(port), k_ownTitle, StoreFolder(), k_janesCT});
    ASSERT_TRUE(store.Start());
    DICOMReader::CleanupDecoderCodecs();
    for (const bfs::path& file : {plain, jpeg})
        EXPECT_EQ(RunToCompletion(OfferAsStoredCommand(port, file)), 0) << file << " answered as stored";
    EXPECT_EQ(store.GetStoredCount(), 2);
}

/// A compressed copy of an instance whose pixels make the toolkit's decoders log lines of their own, as a stranger may
/// send again and again: the store tells what they said once for each caller, rather than once for each copy.
TEST_F(Pacs, WhatTheDecodersSayOfACallersCopiesIsToldOnceForTheCaller)
{
    const StudySet studies("studies");
    const bfs::path instance = studies.folder / (studies.GetInstances(k_janesCT, false).at(0) + ".dcm");
    // Each compressed by the toolkit's tool, then changed where its decoder logs it: the one segment of RLE said to
    // begin further in, and a marker in the middle of the lossless JPEG's scan.
    struct Corruption
    {
        const char* tool;
        std::string (*change)(std::string bytes);
    };
    const Corruption corruptions[] = {
        {"dcmcrle",
         [](std::string bytes) {
             const std::string oneSegmentAt64("\x01\0\0\0\x40\0\0\0", 8);
             bytes.at(bytes.rfind(oneSegmentAt64) + 4) = '\x80';
             return bytes;
         }},
        {"dcmcjpeg",
         [](std::string bytes) {
             const size_t end = bytes.rfind("\xFF\xD9");
             bytes.replace(end - 40, 2, "\xFF\xD0");
             return bytes;
         }},
    };
    std::vector<bfs::path> copies;
    for (const Corruption& corruption : corruptions)
    {
        const bfs::path compressed = bfs::absolute(std::string(corruption.tool) + ".dcm");
        ASSERT_EQ(RunToCompletion({corruption.tool, instance.string(), compressed.string()}), 0) << corruption.tool;
        copies.push_back(bfs::absolute(std::string("corrupt-") + corruption.tool + ".dcm"));
        std::ofstream(copies.back().string(), std::ios::binary)
            << corruption.change(ZR::ReadWholeFile(compressed).value());
    }

    const int port = FreePort();
    std::optional<DicomStore> store(
        std::in_place, DicomStore::Settings{uint16_t(port), k_ownTitle, StoreFolder(), k_janesCT, k_archiveTitle});
    ASSERT_TRUE(store->Start());
    const std::vector<std::string> callers{"EVIL", "MISCHIEF"};
    for (const std::string& calling : callers)
        for (int round = 0; round < 2; ++round)
            for (const bfs::path& copy : copies)
            {
                std::vector<std::string> command = TestService("dicompeer.py");
                command.insert(command.end(),
                               {"store", "as-stored", std::to_string(port), k_ownTitle, copy.string(), calling, "0"});
                RunToCompletion(command);
            }
    store.reset();

    const std::string log = "\n" + m_log->GetText();
    for (const std::string& calling : callers)
        EXPECT_EQ(
            Occurrences(log, "\n" + calling +
                                 " sent a compressed copy of an instance that the decoder complained of, saying \""),
            1u)
            << calling;
    for (const char* decoderLine : {"\nRLE decoder", "\nCorrupt JPEG data"})
        EXPECT_EQ(Occurrences(log, decoderLine), 0u) << decoderLine;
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
