#include "pacs/dicomstore.h"

#include "pacs/dicomnetwork.h"
#include "pacs/heldcopies.h"
#include "pacs/storeconnection.h"
#include "pacs/storeport.h"
#include "pacs/storewords.h"
#include "taskmanager/threadstart.h"
#include "zrframework/zrstrings.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/dcmlayer.h>
#include <dcmtk/dcmnet/dcmtrans.h>
#include <dcmtk/dcmnet/diutil.h>
#include <dcmtk/dcmnet/scp.h>
#include <dcmtk/oflog/oflog.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace
{
using StoreCopies::ArrivingCopy;
using StoreCopies::CopySender;
using StoreCopies::Placement;
using StoreCopies::PlaceOutcome;
using StoreCopies::Sender;
using StoreWords::Caller;
using StoreWords::CallerCounts;
using StoreWords::DescribeCaller;
using StoreWords::DescribeCounts;
using StoreWords::DescribeEvent;
using StoreWords::DescribeFirst;
using StoreWords::DescribeLater;
using StoreWords::DescribeReason;
using StoreWords::Event;
using StoreWords::Printable;
using StoreWords::ReadTitle;

OFLogger s_log = OFLog::getLogger("dcmtk.apps.movescu");
/// Set to the information level exactly, it has each store's progress shown on standard output.
OFLogger s_progressLog = OFLog::getLogger("dcmtk.apps.movescu.progress");

/// A second without a connection, at which the thread waiting for one looks whether to stop.
constexpr Uint32 k_pollSeconds = 1;

/// Where each instance arrives, byte for byte, before it is read back and checked, with the thread's own suffix; no
/// received file is named so.
constexpr const char* k_arrivingName = "arriving";

/// A code of our own in the data dictionary's module, beyond the toolkit's.
constexpr unsigned short k_bytesLeftUnreadCode = 0x7F00;
makeOFConditionConst(k_bytesLeftUnread, OFM_dcmdata, k_bytesLeftUnreadCode, OF_error,
                     "the data set ends before the bytes received do");

/// Compressed syntaxes first, so that an instance keeps the form the archive holds it in.
const char* const k_acceptedSyntaxes[] = {UID_JPEG2000TransferSyntax,
                                          UID_JPEG2000LosslessOnlyTransferSyntax,
                                          UID_JPEGProcess2_4TransferSyntax,
                                          UID_JPEGProcess1TransferSyntax,
                                          UID_JPEGProcess14SV1TransferSyntax,
                                          UID_JPEGLSLossyTransferSyntax,
                                          UID_JPEGLSLosslessTransferSyntax,
                                          UID_RLELosslessTransferSyntax,
                                          UID_MPEG2MainProfileAtMainLevelTransferSyntax,
                                          UID_MPEG2MainProfileAtHighLevelTransferSyntax,
                                          UID_MPEG4HighProfileLevel4_1TransferSyntax,
                                          UID_MPEG4BDcompatibleHighProfileLevel4_1TransferSyntax,
                                          UID_MPEG4HighProfileLevel4_2_For2DVideoTransferSyntax,
                                          UID_MPEG4HighProfileLevel4_2_For3DVideoTransferSyntax,
                                          UID_MPEG4StereoHighProfileLevel4_2TransferSyntax,
                                          UID_HEVCMainProfileLevel5_1TransferSyntax,
                                          UID_HEVCMain10ProfileLevel5_1TransferSyntax,
                                          UID_DeflatedExplicitVRLittleEndianTransferSyntax,
                                          UID_LittleEndianExplicitTransferSyntax,
                                          UID_BigEndianExplicitTransferSyntax,
                                          UID_LittleEndianImplicitTransferSyntax};

enum StoreStatus : Uint16
{
    k_stored = STATUS_Success,
    k_outOfResources = STATUS_STORE_Refused_OutOfResources,
    k_notTheRequest = STATUS_STORE_Error_DataSetDoesNotMatchSOPClass,
    k_cannotUnderstand = STATUS_STORE_Error_CannotUnderstand,
    /// Another copy of an instance that the store holds, which differs from it.
    k_duplicate = STATUS_N_DuplicateSOPInstance,
};

std::string GetText(DcmDataset& dataset, const DcmTagKey& tag)
{
    OFString value;
    dataset.findAndGetOFString(tag, value);
    return value.c_str();
}

/// Reads an instance as it was received, refusing one whose bytes were not all read into the data set: a data set cut
/// inside an element's tag or length, or holding an item's end at its top level, would otherwise end quietly there,
/// without the elements that follow. A deflated data set is read as the toolkit inflates it, to the end of what it
/// inflates to.
OFCondition ReadWhole(const boost::filesystem::path& path, DcmFileFormat& file)
{
    DcmInputFileStream stream(path.c_str());
    if (stream.status().bad())
        return stream.status();
    file.transferInit();
    const OFCondition read = file.read(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength);
    file.transferEnd();
    if (read.bad())
        return read;
    return stream.eos() ? read : k_bytesLeftUnread;
}

/// Counts of each kind by caller, as the store tallies them, grouped by kind; within each, the callers in the order of
/// their titles, and those from other titles last.
template <typename Kind>
std::vector<std::pair<Kind, CallerCounts>> GroupByKind(const std::map<std::pair<Kind, Caller>, int>& counts)
{
    std::vector<std::pair<Kind, CallerCounts>> groups;
    for (const auto& [key, count] : counts)
    {
        if (groups.empty() || groups.back().first != key.first)
            groups.push_back({key.first, {}});
        groups.back().second.emplace_back(key.second, count);
    }
    for (auto& group : groups)
        std::stable_partition(group.second.begin(), group.second.end(),
                              [](const std::pair<Caller, int>& entry) { return entry.first.has_value(); });
    return groups;
}

void ShowProgress(const char* text)
{
    if (s_progressLog.getChainedLogLevel() != OFLogger::INFO_LOG_LEVEL)
        return;
    std::fputs(text, stdout);
    std::fflush(stdout);
}

} // namespace

/// Serves each association on a thread of its own, up to `DicomStore::k_maxAssociations` of them. One thread at a time
/// holds the turn to accept a connection; it hands the turn on as soon as it has one, before it reads the request, and
/// starts another thread when no other is free.
class DicomStore::Service : public ConnectionOwner
{
public:
    explicit Service(Settings settings);
    ~Service() override;

    bool Start();
    int GetStoredCount() const { return m_copies.CountStored(); }
    std::vector<CutCount> GetCuts() const;
    std::string DescribeCuts() const;
    /// A sentence that counts the events told once, where any came more than once; nothing otherwise.
    std::string DescribeRepeatedEvents() const;

    bool IsCrowded() override
    {
        const std::scoped_lock lock(m_workersMutex);
        return m_freeCount == 0 && m_workers.size() >= k_maxAssociations;
    }
    bool IsArchive(const std::string& callingTitle) override
    {
        const std::scoped_lock lock(m_tallyMutex);
        return m_archiveTitles.contains(callingTitle);
    }
    void ClaimArchivePlace(const StoreConnection& connection) override
    {
        const std::scoped_lock lock(m_tallyMutex);
        if (!m_archivePlace)
            m_archivePlace = &connection;
    }
    bool HoldsArchivePlace(const StoreConnection& connection) override
    {
        const std::scoped_lock lock(m_tallyMutex);
        return m_archivePlace == &connection;
    }
    void LeaveArchivePlace(const StoreConnection& connection) override
    {
        const std::scoped_lock lock(m_tallyMutex);
        if (m_archivePlace == &connection)
            m_archivePlace = nullptr;
    }
    bool HasStopped() const override { return m_isStopping && std::chrono::steady_clock::now() >= m_stopAt; }
    void NoteCut(const std::string& callingTitle, Cut reason) override;
    /// Counts the event. Where it is the first of its kind from the caller, which is then to be told, the caller as the
    /// store's words name it; nothing otherwise.
    std::optional<Caller> NoteEvent(const std::string& callingTitle, Event event);
    void TellFirst(const std::string& callingTitle, Event event) override { TellFirst(callingTitle, event, {}); }
    /// With what the store has to add of the event, if anything.
    void TellFirst(const std::string& callingTitle, Event event, const std::string& detail);
    /// Tells what the decoders logged of a copy that the caller sent, if anything, once for the caller, so that a
    /// caller's corrupt copies cannot fill the log with the decoders' lines.
    void TellDecoderLines(const std::string& callingTitle, const std::vector<std::string>& lines);
    /// Who sent a copy, in the store's words.
    std::string DescribeSent(const CopySender& sender);

private:
    class Provider;

    /// The store's end of the connections, which it makes as they are accepted.
    class Transport : public DcmTransportLayer
    {
    public:
        explicit Transport(Service& service) : m_service(service) {}

        DcmTransportConnection* createConnection(DcmNativeSocketType socket, OFBool isSecure) override
        {
            m_service.HandOnTheTurn();
            return isSecure ? nullptr : new StoreConnection(socket, m_service);
        }

    private:
        Service& m_service;
    };

    void Work(size_t index);
    void StartWorker();
    void HandOnTheTurn();
    void EndAssociation();
    /// Takes associations that call from the title for the archive's, one of them having sent an instance of the study.
    void NoteArchive(const std::string& callingTitle);
    /// The caller under which the tally counts a title, with `m_tallyMutex` held: the title itself while it is the
    /// archive's or one of the first others, nothing once as many have come.
    Caller CountedAs(const std::string& callingTitle);

    /// The turn of the thread that runs it, while it waits for a connection.
    static thread_local std::unique_lock<std::mutex>* t_turn;

    const Settings m_settings;
    Transport m_transport;
    T_ASC_Network* m_network = nullptr;
    /// Set before `m_isStopping`.
    std::chrono::steady_clock::time_point m_stopAt;
    std::atomic<bool> m_isStopping = false;
    std::mutex m_turnMutex;

    std::mutex m_workersMutex;
    std::vector<std::thread> m_workers;
    /// Those of `m_workers` that serve no association.
    size_t m_freeCount = 0;

    mutable std::mutex m_tallyMutex;
    std::set<std::string> m_archiveTitles;
    /// The connection from the archive's title that keeps the archive's patience while every association is taken.
    const StoreConnection* m_archivePlace = nullptr;
    /// The titles that the tally names, at most `m_namedBound`.
    std::set<std::string> m_namedTitles;
    size_t m_namedBound = k_namedCallers;
    std::map<std::pair<Cut, Caller>, int> m_cuts;
    std::map<std::pair<Event, Caller>, int> m_events;

    StoreCopies::HeldCopies m_copies;
};

thread_local std::unique_lock<std::mutex>* DicomStore::Service::t_turn = nullptr;

class DicomStore::Service::Provider : public DcmSCP
{
public:
    /// `index` tells this thread's own files from those of the others.
    Provider(Service& service, size_t index) : m_service(service), m_settings(service.m_settings), m_index(index)
    {
        setPort(m_settings.port);
        setAETitle(m_settings.ownTitle.c_str());
        setConnectionBlockingMode(DUL_NOBLOCK);
        setConnectionTimeout(k_pollSeconds);
        setDIMSEBlockingMode(DIMSE_NONBLOCKING);
        // The longest that any peer may be silent: each connection cuts off a stranger sooner.
        setDIMSETimeout(k_archiveIdleSeconds);
        setACSETimeout(k_requestSeconds);

        OFList<OFString> syntaxes;
        for (const char* syntax : k_acceptedSyntaxes)
            syntaxes.push_back(syntax);
        addPresentationContext(UID_VerificationSOPClass, syntaxes);
        for (int i = 0; i < numberOfDcmLongSCUStorageSOPClassUIDs; ++i)
            addPresentationContext(dcmLongSCUStorageSOPClassUIDs[i], syntaxes);
    }

    /// Waits a moment for a connection and serves its association to the end, if one comes; its calling title is
    /// then forgotten, so that nothing told later on this thread names that peer.
    void ServeOne(T_ASC_Network* network)
    {
        waitForAssociationRQ(network);
        m_peerTitle.clear();
    }

protected:
    OFBool checkCalledAETitleAccepted(const OFString& calledTitle) override
    {
        return calledTitle == m_settings.ownTitle.c_str();
    }

    /// In place of the toolkit's line, which shows the peer's titles as they came; nothing for a peer whose request
    /// did not come whole, which the connection has told of.
    void notifyAssociationRequest(const T_ASC_Parameters& parameters, DcmSCPActionType&) override
    {
        m_peerTitle = StoreConnection::OfThisThread() ? StoreConnection::OfThisThread()->GetCallingTitle() : "";
        if (!StoreConnection::OfThisThread() || !StoreConnection::OfThisThread()->HasWholeRequest())
            return;
        const std::optional<Caller> caller = Note(Event::Received);
        if (!caller)
            return;
        OFLOG_INFO(s_log, "Sub-Association Received from " << DescribeCaller(*caller) << "; later ones from "
                                                           << DescribeLater(*caller) << " are only counted");
        OFString text;
        OFLOG_DEBUG(
            s_log, "Parameters:" << OFendl
                                 << ASC_dumpParameters(text, const_cast<T_ASC_Parameters*>(&parameters), ASC_ASSOC_RQ));
    }

    /// As the toolkit refuses, without its line for each refusal.
    void refuseAssociation(const DcmRefuseReasonType reason) override
    {
        if (!StoreConnection::OfThisThread() || !StoreConnection::OfThisThread()->HasWholeRequest())
            return;
        const Refusal& refusal = FindRefusal(reason);
        StoreConnection::OfThisThread()->Refuse(refusal);
        m_service.TellFirst(CallingTitle(), refusal.event);
    }

    void notifyAssociationAcknowledge() override
    {
        if (Note(Event::Acknowledged))
            DcmSCP::notifyAssociationAcknowledge();
    }
    void notifyReleaseRequest() override
    {
        if (Note(Event::Released))
            DcmSCP::notifyReleaseRequest();
    }
    void notifyAbortRequest() override
    {
        if (Note(Event::Aborted))
            DcmSCP::notifyAbortRequest();
    }

    void notifyRECEIVEProgress(const unsigned long) override { ShowProgress("."); }

    void notifyDIMSEError(const OFCondition& condition) override
    {
        if (!HasCutPeer())
            OFLOG_ERROR(s_log, "DIMSE failure (aborting sub-association): " << condition.text());
    }

    OFCondition handleECHORequest(T_DIMSE_C_EchoRQ& request, const T_ASC_PresentationContextID context) override
    {
        OFLOG_INFO(s_log, "Received Echo Request (MsgID " << request.MessageID << ")");
        const OFCondition result = DcmSCP::handleECHORequest(request, context);
        if (result.bad())
            OFLOG_ERROR(s_log, "Echo SCP Failed: " << result.text());
        return result;
    }

    OFCondition handleIncomingCommand(T_DIMSE_Message* message, const DcmPresentationContextInfo& context) override
    {
        if (message->CommandField == DIMSE_C_ECHO_RQ)
            return DcmSCP::handleIncomingCommand(message, context);
        if (message->CommandField != DIMSE_C_STORE_RQ)
        {
            OFLOG_ERROR(s_log, "Expected C-ECHO or C-STORE request but received DIMSE command 0x"
                                   << STD_NAMESPACE hex << STD_NAMESPACE setfill('0') << STD_NAMESPACE setw(4)
                                   << OFstatic_cast(unsigned, message->CommandField));
            return DIMSE_BADCOMMANDTYPE;
        }

        T_DIMSE_C_StoreRQ& request = message->msg.CStoreRQ;
        if (NamesTheMove(request))
            TakeForArchive();
        const boost::filesystem::path arriving = PartialOf(m_settings.folder / k_arrivingName);
        ShowProgress("RECV: ");
        if (StoreConnection::OfThisThread())
            StoreConnection::OfThisThread()->BeginInstance();
        const OFCondition result = receiveSTORERequest(request, context.presentationContextID, arriving.c_str());
        if (StoreConnection::OfThisThread())
            StoreConnection::OfThisThread()->EndInstance();
        ShowProgress("\n");
        if (result.bad())
        {
            if (!HasCutPeer())
                OFLOG_ERROR(s_log, "Store SCP Failed: " << result.text());
            Remove(arriving);
            return result;
        }
        const Uint16 status = StoreArrived(request, arriving);
        Remove(arriving);
        return sendSTOREResponse(context.presentationContextID, request, status);
    }

private:
    /// Whether the store has cut this thread's peer off, which it has told of, so that the toolkit's error at the cut
    /// is not told again for each connection.
    static bool HasCutPeer()
    {
        return StoreConnection::OfThisThread() && StoreConnection::OfThisThread()->HasCutPeer();
    }
    std::string CallingTitle() const
    {
        return StoreConnection::OfThisThread() ? StoreConnection::OfThisThread()->GetCallingTitle() : m_peerTitle;
    }
    /// Takes this thread's association for the archive's, it having sent an instance of the study that the store holds,
    /// or a request that names the move as its originator.
    static void TakeForArchive()
    {
        if (StoreConnection::OfThisThread())
            StoreConnection::OfThisThread()->TakeForArchive();
    }
    /// Whether the request names the move that the store awaits as its originator: this system's title and the move's
    /// message ID.
    bool NamesTheMove(const T_DIMSE_C_StoreRQ& request) const
    {
        constexpr unsigned k_originator = O_STORE_MOVEORIGINATORAETITLE | O_STORE_MOVEORIGINATORID;
        return m_settings.moveMessageId && (request.opts & k_originator) == k_originator &&
               request.MoveOriginatorID == *m_settings.moveMessageId &&
               ReadTitle(request.MoveOriginatorApplicationEntityTitle) == ReadTitle(m_settings.ownTitle);
    }
    Sender SenderOf(const T_DIMSE_C_StoreRQ& request, const std::string& callingTitle) const
    {
        const std::string archiveTitle = ReadTitle(m_settings.archiveTitle);
        const bool isArchivesTitle = !archiveTitle.empty() && callingTitle == archiveTitle;
        if (NamesTheMove(request))
            return isArchivesTitle ? Sender::ArchivesMove : Sender::Move;
        return isArchivesTitle ? Sender::ArchivesTitle : Sender::Stranger;
    }

    /// The peer as the words name it, where the event is the first of its kind from it, to be told.
    std::optional<Caller> Note(Event event) { return m_service.NoteEvent(CallingTitle(), event); }

    static void Remove(const boost::filesystem::path& path)
    {
        boost::system::error_code error;
        boost::filesystem::remove(path, error);
    }

    /// Where this thread writes a file before it is whole.
    boost::filesystem::path PartialOf(const boost::filesystem::path& path) const
    {
        return path.string() + "." + std::to_string(m_index) + ".partial";
    }

    Uint16 StoreArrived(const T_DIMSE_C_StoreRQ& request, const boost::filesystem::path& arriving)
    {
        DcmFileFormat file;
        const OFCondition read = ReadWhole(arriving, file);
        if (read.bad())
        {
            OFLOG_ERROR(s_log, "Store SCP Failed: " << read.text());
            return k_cannotUnderstand;
        }
        return Store(request, *file.getDataset());
    }

    /// Checks the instance against the request and the study, then writes it whole.
    Uint16 Store(const T_DIMSE_C_StoreRQ& request, DcmDataset& dataset)
    {
        const std::string classUid = request.AffectedSOPClassUID;
        const std::string instanceUid = request.AffectedSOPInstanceUID;
        if (!DicomNetwork::IsValidUid(instanceUid) || !DicomNetwork::IsValidUid(classUid))
        {
            OFLOG_ERROR(s_log, "Refused an instance whose UIDs are not sound");
            return k_cannotUnderstand;
        }
        const std::string modality = dcmSOPClassUIDToModality(classUid.c_str(), "OT");
        const boost::filesystem::path path = m_settings.folder / (modality + "." + instanceUid);
        const std::string datasetClass = GetText(dataset, DCM_SOPClassUID);
        const std::string datasetInstance = GetText(dataset, DCM_SOPInstanceUID);
        if (datasetClass.empty() || datasetInstance.empty())
        {
            OFLOG_FATAL(s_log, "bad DICOM file: " << path.string());
            return k_cannotUnderstand;
        }
        if (datasetClass != classUid || datasetInstance != instanceUid)
        {
            OFLOG_ERROR(s_log, "Refused an instance whose UIDs differ from its request");
            return k_notTheRequest;
        }
        if (GetText(dataset, DCM_StudyInstanceUID) != m_settings.studyInstanceUid)
        {
            OFLOG_ERROR(s_log, "Refused an instance of a study that was not asked for");
            return k_notTheRequest;
        }

        OFLOG_INFO(s_log, "Received Store Request (MsgID " << request.MessageID << ", " << modality << ")");
        const boost::filesystem::path partial = PartialOf(path);
        const std::string callingTitle = ReadTitle(getPeerAETitle().c_str());
        const Sender sender = SenderOf(request, callingTitle);
        ArrivingCopy copy(dataset, callingTitle);
        const PlaceOutcome outcome = WritePartial(dataset, partial)
                                         ? m_service.m_copies.Place(instanceUid, sender, copy, partial, path)
                                         : PlaceOutcome{Placement::Failed, std::nullopt};
        m_service.TellDecoderLines(callingTitle, copy.GetDecoderLines());
        const Placement placement = outcome.placement;
        if (StoreCopies::IsAnsweredAsStored(placement))
            TakeForArchive();
        // Where a copy is refused, the words say whose copy the store keeps in its place.
        const auto kept = [&] { return "which " + m_service.DescribeSent(*outcome.other); };
        switch (placement)
        {
        case Placement::Placed:
            m_service.NoteArchive(callingTitle);
            return k_stored;
        case Placement::Replaced:
            OFLOG_WARN(s_log,
                       StoreWords::DescribeReplaced(outcome.otherPath.string(), m_service.DescribeSent(*outcome.other),
                                                    path.string(), m_service.DescribeSent({sender, callingTitle})));
            return k_stored;
        case Placement::Alike:
            m_service.TellFirst(callingTitle, Event::SentCopyAlike);
            return k_stored;
        case Placement::Other:
            m_service.TellFirst(callingTitle, Event::SentOtherCopy, kept());
            return k_duplicate;
        case Placement::TooLargeToCompare:
            m_service.TellFirst(callingTitle, Event::SentCopyTooLargeToCompare, kept());
            return k_duplicate;
        case Placement::ComparisonStopped:
            m_service.TellFirst(callingTitle, Event::SentCopyAtStop, kept());
            return k_duplicate;
        case Placement::Failed:
            break;
        }
        OFLOG_ERROR(s_log, "cannot write DICOM file: " << path.string());
        return k_outOfResources;
    }

    /// Writes the file whole at `partial`, or nothing.
    bool WritePartial(DcmDataset& dataset, const boost::filesystem::path& partial)
    {
        DcmFileFormat file(&dataset);
        file.getMetaInfo()->putAndInsertString(DCM_SourceApplicationEntityTitle, getPeerAETitle().c_str());
        const OFCondition written = file.saveFile(partial.c_str(), dataset.getOriginalXfer(), EET_ExplicitLength,
                                                  EGL_recalcGL, EPD_noChange, 0, 0, EWM_fileformat);
        if (written.bad())
            Remove(partial);
        return written.good();
    }

    Service& m_service;
    const Settings& m_settings;
    const size_t m_index;
    /// The calling title of the association that this thread serves, for what is told of it once the toolkit has
    /// closed its connection, as where the peer aborted it; empty between associations.
    std::string m_peerTitle;
};

DicomStore::Service::Service(Settings settings)
    : m_settings(std::move(settings)),
      m_transport(*this),
      m_copies([this](const std::string& callingTitle, const std::vector<std::string>& lines) {
          TellDecoderLines(callingTitle, lines);
      })
{
    if (const std::string archive = ReadTitle(m_settings.archiveTitle); !archive.empty())
    {
        m_archiveTitles.insert(archive);
        m_namedTitles.insert(archive);
        ++m_namedBound;
    }
}

DicomStore::Service::~Service()
{
    std::vector<std::thread> workers;
    {
        const std::scoped_lock lock(m_workersMutex);
        m_stopAt = std::chrono::steady_clock::now() + std::chrono::seconds(k_stopSeconds);
        m_isStopping = true;
        workers.swap(m_workers);
    }
    // No comparison decides which copy is kept, only how a copy set aside beside the one held is answered, so ending
    // them loses nothing held.
    m_copies.StopComparing();
    for (std::thread& worker : workers)
        worker.join();
    if (m_network)
        ASC_dropNetwork(&m_network);
    const std::vector<CutCount> cuts = GetCuts();
    if (std::any_of(cuts.begin(), cuts.end(), [](const CutCount& cut) { return cut.count > 1; }))
        OFLOG_WARN(s_log, DescribeCuts());
    if (const std::string events = DescribeRepeatedEvents(); !events.empty())
        OFLOG_INFO(s_log, events);
}

Caller DicomStore::Service::CountedAs(const std::string& callingTitle)
{
    if (!m_namedTitles.contains(callingTitle) && m_namedTitles.size() >= m_namedBound)
        return std::nullopt;
    m_namedTitles.insert(callingTitle);
    return callingTitle;
}

void DicomStore::Service::NoteCut(const std::string& callingTitle, Cut reason)
{
    const std::scoped_lock lock(m_tallyMutex);
    const Caller caller = CountedAs(callingTitle);
    if (++m_cuts[{reason, caller}] == 1)
        OFLOG_WARN(s_log, "Cut off " << DescribeCaller(caller) << ", " << DescribeReason(reason) << "; later cuts of "
                                     << DescribeLater(caller) << " for the same reason are only counted");
}

std::optional<Caller> DicomStore::Service::NoteEvent(const std::string& callingTitle, Event event)
{
    const std::scoped_lock lock(m_tallyMutex);
    const Caller caller = CountedAs(callingTitle);
    if (++m_events[{event, caller}] > 1)
        return std::nullopt;
    return caller;
}

void DicomStore::Service::TellFirst(const std::string& callingTitle, Event event, const std::string& detail)
{
    const std::optional<Caller> caller = NoteEvent(callingTitle, event);
    if (!caller)
        return;
    const std::string text = DescribeFirst(*caller, event, detail);
    if (StoreWords::IsWarning(event))
        OFLOG_WARN(s_log, text);
    else
        OFLOG_INFO(s_log, text);
}

void DicomStore::Service::NoteArchive(const std::string& callingTitle)
{
    const std::scoped_lock lock(m_tallyMutex);
    if (!callingTitle.empty() && m_archiveTitles.insert(callingTitle).second && callingTitle != m_settings.archiveTitle)
        OFLOG_INFO(s_log, "Associations from " << Printable(callingTitle)
                                               << " are taken for the archive's, one of them having "
                                                  "sent an instance of the study");
}

void DicomStore::Service::TellDecoderLines(const std::string& callingTitle, const std::vector<std::string>& lines)
{
    if (!lines.empty())
        TellFirst(callingTitle, Event::SentCopyTheDecoderFaulted, StoreWords::DescribeDecoderLines(lines));
}

std::string DicomStore::Service::DescribeSent(const CopySender& sender)
{
    Caller caller;
    {
        const std::scoped_lock lock(m_tallyMutex);
        caller = CountedAs(sender.callingTitle);
    }
    return StoreWords::DescribeSent(caller, sender.sender >= Sender::Move);
}

std::vector<DicomStore::CutCount> DicomStore::Service::GetCuts() const
{
    const std::scoped_lock lock(m_tallyMutex);
    std::vector<CutCount> cuts;
    for (const auto& [reason, callers] : GroupByKind(m_cuts))
        for (const auto& [caller, count] : callers)
            cuts.push_back({caller, reason, count});
    return cuts;
}

std::string DicomStore::Service::DescribeCuts() const
{
    const std::scoped_lock lock(m_tallyMutex);
    std::vector<std::string> groups;
    for (const auto& [reason, callers] : GroupByKind(m_cuts))
        groups.push_back(DescribeCounts(callers) + ", " + DescribeReason(reason));
    return groups.empty() ? std::string()
                          : "The store cut off " + ZR::JoinAsList(groups, ZR::ListPunctuation::Semicolons) + ".";
}

std::string DicomStore::Service::DescribeRepeatedEvents() const
{
    const std::scoped_lock lock(m_tallyMutex);
    if (std::none_of(m_events.begin(), m_events.end(), [](const auto& event) { return event.second > 1; }))
        return {};
    std::vector<std::string> groups;
    for (const auto& [event, callers] : GroupByKind(m_events))
        groups.push_back(DescribeCounts(callers) + " " + DescribeEvent(event));
    return "Of the store's connections, " + ZR::JoinAsList(groups, ZR::ListPunctuation::Semicolons) + ".";
}

bool DicomStore::Service::Start()
{
    const OFCondition opened = ASC_initializeNetwork(NET_ACCEPTOR, m_settings.port, int(k_requestSeconds), &m_network);
    const OFCondition layered = opened.good() ? ASC_setTransportLayer(m_network, &m_transport, false) : opened;
    if (layered.bad())
    {
        OFLOG_FATAL(s_log, "cannot create network: " << layered.text());
        return false;
    }
    WidenBacklog(m_settings.port);
    const std::scoped_lock lock(m_workersMutex);
    StartWorker();
    return !m_workers.empty();
}

/// With `m_workersMutex` held. Where the system can start no thread now, the next association waits for one of the
/// threads that run.
void DicomStore::Service::StartWorker()
{
    const size_t index = m_workers.size();
    if (StartThreads(m_workers, 1, [this, index](size_t) { Work(index); }) == 1)
        ++m_freeCount;
}

void DicomStore::Service::Work(size_t index)
{
    Provider provider(*this, index);
    while (!m_isStopping)
    {
        std::unique_lock turn(m_turnMutex);
        if (m_isStopping)
            break;
        t_turn = &turn;
        provider.ServeOne(m_network);
        t_turn = nullptr;
        if (!turn.owns_lock())
            EndAssociation();
    }
}

void DicomStore::Service::HandOnTheTurn()
{
    if (!t_turn || !t_turn->owns_lock())
        return;
    t_turn->unlock();
    const std::scoped_lock lock(m_workersMutex);
    --m_freeCount;
    if (m_freeCount == 0 && m_workers.size() < k_maxAssociations && !m_isStopping)
        StartWorker();
}

void DicomStore::Service::EndAssociation()
{
    const std::scoped_lock lock(m_workersMutex);
    ++m_freeCount;
}

DicomStore::DicomStore(Settings settings) : m_service(std::make_unique<Service>(std::move(settings))) {}

DicomStore::~DicomStore() = default;

bool DicomStore::Start() { return m_service->Start(); }

int DicomStore::GetStoredCount() const { return m_service->GetStoredCount(); }

std::vector<DicomStore::CutCount> DicomStore::GetCuts() const { return m_service->GetCuts(); }

std::string DicomStore::DescribeCuts() const { return m_service->DescribeCuts(); }
