#include "pacs/dicomstore.h"

#include "pacs/dicomnetwork.h"
#include "taskmanager/threadstart.h"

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
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace
{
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
};

std::string GetText(DcmDataset& dataset, const DcmTagKey& tag)
{
    OFString value;
    dataset.findAndGetOFString(tag, value);
    return value.c_str();
}

/// Reads an instance as it was received, refusing one whose bytes were not all read into the data set: a data set cut
/// inside an element's tag or length, or holding an item's end at its top level, would otherwise end quietly there,
/// without the elements that follow.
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
    boost::system::error_code error;
    const auto size = boost::filesystem::file_size(path, error);
    if (error || stream.tell() != offile_off_t(size))
        return k_bytesLeftUnread;
    return read;
}

void ShowProgress(const char* text)
{
    if (s_progressLog.getChainedLogLevel() != OFLogger::INFO_LOG_LEVEL)
        return;
    std::fputs(text, stdout);
    std::fflush(stdout);
}

/// How often a connection that waits for its peer looks whether the store needs its thread for another.
constexpr auto k_crowdingLook = std::chrono::milliseconds(250);

/// The start of an association request: its PDU header, protocol version and reserved bytes, the called title and
/// the calling title, each 16 bytes padded with blanks.
constexpr size_t k_callingTitleOffset = 26;
constexpr size_t k_titleBytes = 16;
constexpr size_t k_requestStartBytes = k_callingTitleOffset + k_titleBytes;

std::string TrimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

/// A title as the toolkit reads it, up to its first NUL, without the blanks around it.
std::string ReadTitle(std::string_view field) { return TrimBlanks(field.substr(0, field.find('\0'))); }

/// The calling title of an association request whose start is `start`, or nothing if it has not come so far.
std::string CallingTitleOf(std::string_view start)
{
    return start.size() < k_requestStartBytes ? std::string()
                                              : ReadTitle(start.substr(k_callingTitleOffset, k_titleBytes));
}

/// A peer's text as a log line may hold it: each byte outside printable ASCII, and the backslash, as \xNN.
std::string Printable(std::string_view text)
{
    constexpr const char* k_hexDigits = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text)
    {
        const auto byte = uint8_t(c);
        if (byte >= ' ' && byte <= '~' && c != '\\')
            shown += c;
        else
            shown += {'\\', 'x', k_hexDigits[byte >> 4], k_hexDigits[byte & 0xF]};
    }
    return shown;
}

/// The caller by its title, shown printable; `opensSentence` where the words begin a line.
std::string DescribeCaller(const std::string& callingTitle, bool opensSentence = false)
{
    if (!callingTitle.empty())
        return Printable(callingTitle);
    return std::string(opensSentence ? "A" : "a") + " peer that did not give its title";
}

std::string DescribeReason(DicomStore::Cut reason, const std::string& archiveTitle)
{
    switch (reason)
    {
    case DicomStore::Cut::PausedInRequest:
        return "paused for " + std::to_string(DicomStore::k_requestSeconds) + " s in its association request";
    case DicomStore::Cut::Idle:
        return "silent for " + std::to_string(DicomStore::k_idleSeconds) + " s";
    case DicomStore::Cut::ArchiveIdle:
        return "silent for " + std::to_string(DicomStore::k_archiveIdleSeconds) + " s, as long as the archive may be";
    case DicomStore::Cut::SilentWhileCrowded:
        return "silent for " + std::to_string(DicomStore::k_requestSeconds) +
               " s while every association was taken, and not taken for the archive, which calls from " +
               (archiveTitle.empty() ? std::string("no title given") : Printable(archiveTitle)) +
               " or from a title that has sent an instance of the study";
    case DicomStore::Cut::StillOpenAtStop:
        return "still connected " + std::to_string(DicomStore::k_stopSeconds) + " s after the store began to stop";
    }
    return {};
}

/// What the store tells of its connections besides the cuts, once for each caller, and counts.
enum class Event
{
    Received,
    Acknowledged,
    RefusedForApplicationContext,
    RefusedForCalledTitle,
    RefusedForContexts,
    Refused,
    LeftInRequest,
    NotARequest,
    RequestTooLong,
    Released,
    Aborted
};

/// What the caller did, or what befell it, in the words that follow its title.
std::string DescribeEvent(Event event)
{
    switch (event)
    {
    case Event::Received:
        return "asked for an association";
    case Event::Acknowledged:
        return "had its association accepted";
    case Event::RefusedForApplicationContext:
        return "had its association refused for an application context other than DICOM's";
    case Event::RefusedForCalledTitle:
        return "had its association refused for calling another title than this system's";
    case Event::RefusedForContexts:
        return "had its association refused for proposing no class and syntax that the store takes";
    case Event::Refused:
        return "had its association refused";
    case Event::LeftInRequest:
        return "closed the connection before its association request was whole";
    case Event::NotARequest:
        return "sent something other than an association request";
    case Event::RequestTooLong:
        return "sent an association request longer than the store takes";
    case Event::Released:
        return "released its association";
    case Event::Aborted:
        return "aborted its association";
    }
    return {};
}

/// How the store refuses an association for each of the toolkit's reasons, as the toolkit itself would answer.
struct Refusal
{
    DcmRefuseReasonType reason;
    Event event;
    T_ASC_RejectParametersResult result;
    T_ASC_RejectParametersReason diagnosis;
};
constexpr Refusal k_refusals[] = {
    {DCMSCP_BAD_APPLICATION_CONTEXT_NAME, Event::RefusedForApplicationContext, ASC_RESULT_REJECTEDTRANSIENT,
     ASC_REASON_SU_APPCONTEXTNAMENOTSUPPORTED},
    {DCMSCP_CALLED_AE_TITLE_NOT_RECOGNIZED, Event::RefusedForCalledTitle, ASC_RESULT_REJECTEDPERMANENT,
     ASC_REASON_SU_CALLEDAETITLENOTRECOGNIZED},
    {DCMSCP_NO_PRESENTATION_CONTEXTS, Event::RefusedForContexts, ASC_RESULT_REJECTEDPERMANENT, ASC_REASON_SU_NOREASON},
};
/// For the toolkit's other reasons, which the store's settings never give.
constexpr Refusal k_otherRefusal = {DCMSCP_INTERNAL_ERROR, Event::Refused, ASC_RESULT_REJECTEDPERMANENT,
                                    ASC_REASON_SU_NOREASON};

/// The line that tells of an event the first time it comes from a caller.
std::string DescribeFirst(const std::string& callingTitle, Event event)
{
    return DescribeCaller(callingTitle, true) + " " + DescribeEvent(event) + "; later ones alike are only counted";
}

const Refusal& FindRefusal(DcmRefuseReasonType reason)
{
    const auto found = std::find_if(std::begin(k_refusals), std::end(k_refusals),
                                    [reason](const Refusal& refusal) { return refusal.reason == reason; });
    return found == std::end(k_refusals) ? k_otherRefusal : *found;
}

/// The header of an association request's PDU: its type, a reserved byte and the length of what follows.
constexpr size_t k_pduHeaderBytes = 6;
/// The most that an association request can hold: its 68 bytes of fixed fields and 130 items of at most 64 KiB, the
/// application context, 128 presentation contexts and the user information.
constexpr size_t k_maxRequestBytes = k_pduHeaderBytes + 68 + 130 * (4 + 0xFFFF);

/// The longest association request that the store holds: no longer than the toolkit takes, which keeps a peer from
/// making it hold megabytes that the toolkit would refuse.
size_t GetRequestLimit()
{
    const size_t toolkitLimit = dcmAssociatePDUSizeLimit.get();
    return toolkitLimit == 0 ? k_maxRequestBytes : std::min(k_maxRequestBytes, k_pduHeaderBytes + toolkitLimit);
}

/// What a connection asks of the store it belongs to.
class ConnectionOwner
{
public:
    virtual ~ConnectionOwner() = default;
    /// Whether every association that the store serves side by side is taken.
    virtual bool IsCrowded() = 0;
    /// Whether associations that call from the title are the archive's.
    virtual bool IsArchive(const std::string& callingTitle) = 0;
    /// Whether the connections still open are to be cut off, the store stopping.
    virtual bool HasStopped() const = 0;
    virtual void NoteCut(const std::string& callingTitle, DicomStore::Cut reason) = 0;
    /// Counts the event, telling whether it is the first of its kind from the caller, which is then to be told.
    virtual bool NoteEvent(const std::string& callingTitle, Event event) = 0;
};

class StoreConnection;
/// The connection that this thread serves, while it lives.
thread_local StoreConnection* t_connection = nullptr;

/// The store's end of a connection, which cuts off a peer that stays silent for longer than the store waits for it.
/// The toolkit's own wait would end too, but it would then wait up to three minutes more for the peer to close the
/// connection, and its socket read timeout, which bounds a pause inside a PDU, is one for the whole process.
/// It takes the peer's association request whole before the toolkit reads any of it: a peer that pauses or leaves
/// inside its request, or sends something else, is to the toolkit one that closed the connection at once, which it
/// lets go without a word, and the store tells of it once for each caller.
class StoreConnection : public DcmTCPConnection
{
public:
    StoreConnection(DcmNativeSocketType socket, ConnectionOwner& owner) : DcmTCPConnection(socket), m_owner(owner)
    {
        t_connection = this;
    }
    ~StoreConnection() override
    {
        if (t_connection == this)
            t_connection = nullptr;
    }

    /// Until the store has answered its request, a peer must send it without a pause.
    ssize_t read(void* buffer, size_t size) override
    {
        TakeRequest();
        if (m_request.state == RequestState::Failed)
            return 0;
        if (m_request.handedOn < m_request.bytes.size())
        {
            const size_t count = std::min(size, m_request.bytes.size() - m_request.handedOn);
            std::memcpy(buffer, m_request.bytes.data() + m_request.handedOn, count);
            m_request.handedOn += count;
            return ssize_t(count);
        }
        if (!networkDataAvailable(int(GetPatience().wait.count())))
        {
            errno = ETIMEDOUT;
            return -1;
        }
        return DcmTCPConnection::read(buffer, size);
    }

    ssize_t write(void* buffer, size_t size) override
    {
        m_hasAnswered = true;
        return DcmTCPConnection::write(buffer, size);
    }

    /// Any wait is bounded by the store's patience, the toolkit's wait for a peer to close after an answer included.
    OFBool networkDataAvailable(int timeout) override
    {
        TakeRequest();
        if (m_request.state == RequestState::Failed || m_request.handedOn < m_request.bytes.size())
            return true;
        if (timeout <= 0 && !m_owner.HasStopped())
            return DcmTCPConnection::networkDataAvailable(timeout);
        const std::optional<DicomStore::Cut> cut = AwaitPeer(std::chrono::seconds(std::max(timeout, 0)));
        if (cut)
            CutOff(*cut);
        return !cut;
    }

    /// Whether the peer sent a whole association request, and the toolkit has it.
    bool HasWholeRequest() const { return m_request.state == RequestState::Whole; }
    std::string GetCallingTitle() const { return CallingTitleOf(m_request.bytes); }
    /// Whether the store has cut the peer off, so that the toolkit's error at the cut need not tell of it again.
    bool HasCutPeer() const { return m_hasCutPeer; }

    /// Answers the association request with a refusal for the toolkit's reason.
    void Refuse(const Refusal& refusal)
    {
        const auto result = uint8_t(refusal.result);
        const auto diagnosis = uint8_t(refusal.diagnosis & 0xFF);
        uint8_t rejection[] = {DUL_TYPEASSOCIATERJ, 0, 0, 0, 0, 4, 0, result, ASC_SOURCE_SERVICEUSER, diagnosis};
        write(rejection, sizeof(rejection));
    }

private:
    enum class RequestState
    {
        Unread,
        Whole,
        Failed
    };
    /// The association request, as far as it came, and how much of it the toolkit has read.
    struct Request
    {
        RequestState state = RequestState::Unread;
        std::string bytes;
        size_t handedOn = 0;
    };

    /// How long the peer may be silent, and why it is cut off after that.
    struct Patience
    {
        std::chrono::seconds wait;
        DicomStore::Cut cut;
    };

    Patience GetPatience() const
    {
        using std::chrono::seconds;
        if (!m_hasAnswered)
            return {seconds(DicomStore::k_requestSeconds), DicomStore::Cut::PausedInRequest};
        if (m_owner.IsArchive(GetCallingTitle()))
            return {seconds(DicomStore::k_archiveIdleSeconds), DicomStore::Cut::ArchiveIdle};
        return {seconds(DicomStore::k_idleSeconds), DicomStore::Cut::Idle};
    }

    void TakeRequest()
    {
        if (m_request.state != RequestState::Unread)
            return;
        const bool isWhole = Receive(k_pduHeaderBytes) && IsAssociationRequest() && Receive(RequestLength());
        m_request.state = isWhole ? RequestState::Whole : RequestState::Failed;
    }

    bool IsAssociationRequest()
    {
        if (uint8_t(m_request.bytes[0]) != DUL_TYPEASSOCIATERQ)
            Tell(Event::NotARequest);
        else if (RequestLength() > GetRequestLimit())
            Tell(Event::RequestTooLong);
        else
            return true;
        return false;
    }

    /// The length of the whole request, by its PDU header.
    size_t RequestLength() const
    {
        size_t length = 0;
        for (size_t i = 2; i < k_pduHeaderBytes; ++i)
            length = length << 8 | uint8_t(m_request.bytes[i]);
        return k_pduHeaderBytes + length;
    }

    /// Reads the request until it holds `size` bytes; false, once it is told, if the peer pauses or leaves first.
    bool Receive(size_t size)
    {
        while (m_request.bytes.size() < size)
        {
            if (const std::optional<DicomStore::Cut> cut =
                    AwaitPeer(std::chrono::seconds(DicomStore::k_requestSeconds)))
            {
                CutOff(*cut);
                return false;
            }
            char chunk[4096];
            const ssize_t received =
                DcmTCPConnection::read(chunk, std::min(sizeof(chunk), size - m_request.bytes.size()));
            if (received < 0 && errno == EINTR)
                continue;
            if (received <= 0)
            {
                Tell(Event::LeftInRequest);
                return false;
            }
            m_request.bytes.append(chunk, size_t(received));
        }
        return true;
    }

    /// Nothing if the peer sends within `timeout`, or else why it is to be cut off: it did not, or while every
    /// association is taken it paused as long as a peer that is not the archive may, or the store has stopped.
    std::optional<DicomStore::Cut> AwaitPeer(std::chrono::seconds timeout)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const Patience patience = GetPatience();
        const Clock::time_point deadline = start + std::min(timeout, patience.wait);
        const Clock::time_point yieldFrom = start + std::chrono::seconds(DicomStore::k_requestSeconds);
        for (Clock::time_point now = start;; now = Clock::now())
        {
            if (m_owner.HasStopped())
                return DicomStore::Cut::StillOpenAtStop;
            if (now >= yieldFrom && MayYield())
                return DicomStore::Cut::SilentWhileCrowded;
            if (now >= deadline)
                return patience.cut;
            const auto wait =
                std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(k_crowdingLook, deadline - now));
            pollfd peer{getSocket(), POLLIN, 0};
            if (poll(&peer, 1, int(wait.count())) > 0)
                return std::nullopt;
        }
    }

    void Tell(Event event)
    {
        if (m_owner.NoteEvent(GetCallingTitle(), event))
            OFLOG_INFO(s_log, DescribeFirst(GetCallingTitle(), event));
    }

    bool MayYield() const { return m_hasAnswered && !m_owner.IsArchive(GetCallingTitle()) && m_owner.IsCrowded(); }

    void CutOff(DicomStore::Cut reason)
    {
        shutdown(getSocket(), SHUT_RDWR);
        if (m_hasCutPeer)
            return;
        m_hasCutPeer = true;
        m_owner.NoteCut(GetCallingTitle(), reason);
    }

    ConnectionOwner& m_owner;
    bool m_hasAnswered = false;
    bool m_hasCutPeer = false;
    Request m_request;
};

/// The socket of this process that listens on the port: the one that the toolkit opened for the store's network.
std::optional<int> FindListeningSocket(uint16_t port)
{
    boost::system::error_code error;
    for (boost::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
         entry.increment(error))
    {
        int descriptor = -1;
        const std::string name = entry->path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), descriptor).ec != std::errc())
            continue;
        int isListening = 0;
        socklen_t optionSize = sizeof(isListening);
        sockaddr_storage address{};
        socklen_t addressSize = sizeof(address);
        if (getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &isListening, &optionSize) != 0 || !isListening ||
            getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &addressSize) != 0)
            continue;
        const uint16_t bound =
            address.ss_family == AF_INET    ? ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port)
            : address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port)
                                            : 0;
        if (bound == port)
            return descriptor;
    }
    return std::nullopt;
}

/// Lets the port hold as many connections waiting as the system allows: the toolkit's few fill at once with peers that
/// connect anew as soon as they are cut off, and a connection that finds them full is not taken in until it tries
/// again, when they may well be full again. Where that cannot be done, says so, and the store goes on with the
/// toolkit's queue.
void WidenBacklog(uint16_t port)
{
    const std::optional<int> listening = FindListeningSocket(port);
    if (!listening)
        OFLOG_WARN(s_log, "The store's port " << port
                                              << " holds only the toolkit's few waiting connections: its "
                                                 "listening socket was not found");
    else if (listen(*listening, SOMAXCONN) != 0)
        OFLOG_WARN(s_log, "The store's port "
                              << port << " holds only the toolkit's few waiting connections: " << std::strerror(errno));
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
    int GetStoredCount() const { return m_storedCount; }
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
    bool HasStopped() const override { return m_isStopping && std::chrono::steady_clock::now() >= m_stopAt; }
    void NoteCut(const std::string& callingTitle, Cut reason) override;
    bool NoteEvent(const std::string& callingTitle, Event event) override;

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

    /// The turn of the thread that runs it, while it waits for a connection.
    static thread_local std::unique_lock<std::mutex>* t_turn;

    const Settings m_settings;
    Transport m_transport;
    T_ASC_Network* m_network = nullptr;
    /// Set before `m_isStopping`.
    std::chrono::steady_clock::time_point m_stopAt;
    std::atomic<bool> m_isStopping = false;
    std::atomic<int> m_storedCount = 0;
    std::mutex m_turnMutex;

    std::mutex m_workersMutex;
    std::vector<std::thread> m_workers;
    /// Those of `m_workers` that serve no association.
    size_t m_freeCount = 0;

    mutable std::mutex m_tallyMutex;
    std::set<std::string> m_archiveTitles;
    std::map<std::pair<std::string, Cut>, int> m_cuts;
    std::map<std::pair<std::string, Event>, int> m_events;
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

    /// Waits a moment for a connection and serves its association to the end, if one comes.
    void ServeOne(T_ASC_Network* network) { waitForAssociationRQ(network); }

protected:
    OFBool checkCalledAETitleAccepted(const OFString& calledTitle) override
    {
        return calledTitle == m_settings.ownTitle.c_str();
    }

    /// In place of the toolkit's line, which shows the peer's titles as they came; nothing for a peer whose request
    /// did not come whole, which the connection has told of.
    void notifyAssociationRequest(const T_ASC_Parameters& parameters, DcmSCPActionType&) override
    {
        if (!t_connection || !t_connection->HasWholeRequest() || !Note(Event::Received))
            return;
        OFLOG_INFO(s_log, "Sub-Association Received from " << DescribeCaller(CallingTitle())
                                                           << "; later ones from it are only counted");
        OFString text;
        OFLOG_DEBUG(
            s_log, "Parameters:" << OFendl
                                 << ASC_dumpParameters(text, const_cast<T_ASC_Parameters*>(&parameters), ASC_ASSOC_RQ));
    }

    /// As the toolkit refuses, without its line for each refusal.
    void refuseAssociation(const DcmRefuseReasonType reason) override
    {
        if (!t_connection || !t_connection->HasWholeRequest())
            return;
        const Refusal& refusal = FindRefusal(reason);
        t_connection->Refuse(refusal);
        if (Note(refusal.event))
            OFLOG_INFO(s_log, DescribeFirst(CallingTitle(), refusal.event));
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
        if (t_connection && t_connection->HasCutPeer())
            return;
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
        const boost::filesystem::path arriving = PartialOf(m_settings.folder / k_arrivingName);
        ShowProgress("RECV: ");
        const OFCondition result = receiveSTORERequest(request, context.presentationContextID, arriving.c_str());
        ShowProgress("\n");
        if (result.bad())
        {
            OFLOG_ERROR(s_log, "Store SCP Failed: " << result.text());
            Remove(arriving);
            return result;
        }
        const Uint16 status = StoreArrived(request, arriving);
        Remove(arriving);
        return sendSTOREResponse(context.presentationContextID, request, status);
    }

private:
    static std::string CallingTitle() { return t_connection ? t_connection->GetCallingTitle() : std::string(); }
    /// Whether the event is the first of its kind from the peer, to be told.
    bool Note(Event event) { return m_service.NoteEvent(CallingTitle(), event); }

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
        if (boost::filesystem::exists(path))
            OFLOG_WARN(s_log, "DICOM file already exists, overwriting: " << path.string());
        if (!WriteWhole(dataset, path))
        {
            OFLOG_ERROR(s_log, "cannot write DICOM file: " << path.string());
            return k_outOfResources;
        }
        ++m_service.m_storedCount;
        m_service.NoteArchive(ReadTitle(getPeerAETitle().c_str()));
        return k_stored;
    }

    bool WriteWhole(DcmDataset& dataset, const boost::filesystem::path& path)
    {
        DcmFileFormat file(&dataset);
        file.getMetaInfo()->putAndInsertString(DCM_SourceApplicationEntityTitle, getPeerAETitle().c_str());
        const boost::filesystem::path partial = PartialOf(path);
        const E_TransferSyntax syntax = dataset.getOriginalXfer();
        const OFCondition written = file.saveFile(partial.c_str(), syntax, EET_ExplicitLength, EGL_recalcGL,
                                                  EPD_noChange, 0, 0, EWM_fileformat);
        boost::system::error_code error;
        if (written.good())
            boost::filesystem::rename(partial, path, error);
        if (written.bad() || error)
        {
            boost::filesystem::remove(partial, error);
            return false;
        }
        return true;
    }

    Service& m_service;
    const Settings& m_settings;
    const size_t m_index;
};

DicomStore::Service::Service(Settings settings) : m_settings(std::move(settings)), m_transport(*this)
{
    if (const std::string archive = ReadTitle(m_settings.archiveTitle); !archive.empty())
        m_archiveTitles.insert(archive);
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

void DicomStore::Service::NoteCut(const std::string& callingTitle, Cut reason)
{
    const std::scoped_lock lock(m_tallyMutex);
    if (++m_cuts[{callingTitle, reason}] == 1)
        OFLOG_WARN(s_log, "Cut off " << DescribeCaller(callingTitle) << ", "
                                     << DescribeReason(reason, m_settings.archiveTitle)
                                     << "; later cuts of it for the same reason are only counted");
}

bool DicomStore::Service::NoteEvent(const std::string& callingTitle, Event event)
{
    const std::scoped_lock lock(m_tallyMutex);
    return ++m_events[{callingTitle, event}] == 1;
}

void DicomStore::Service::NoteArchive(const std::string& callingTitle)
{
    const std::scoped_lock lock(m_tallyMutex);
    if (!callingTitle.empty() && m_archiveTitles.insert(callingTitle).second && callingTitle != m_settings.archiveTitle)
        OFLOG_INFO(s_log, "Associations from " << Printable(callingTitle)
                                               << " are taken for the archive's, one of them having "
                                                  "sent an instance of the study");
}

std::vector<DicomStore::CutCount> DicomStore::Service::GetCuts() const
{
    const std::scoped_lock lock(m_tallyMutex);
    std::vector<CutCount> cuts;
    for (const auto& [key, count] : m_cuts)
        cuts.push_back({key.first, key.second, count});
    return cuts;
}

std::string DicomStore::Service::DescribeCuts() const
{
    std::string text;
    for (const CutCount& cut : GetCuts())
        text += (text.empty() ? "The store cut off " : "; ") + DescribeCaller(cut.callingTitle) + " " +
                (cut.count == 1 ? std::string("once") : std::to_string(cut.count) + " times") + ", " +
                DescribeReason(cut.reason, m_settings.archiveTitle);
    return text.empty() ? text : text + ".";
}

std::string DicomStore::Service::DescribeRepeatedEvents() const
{
    const std::scoped_lock lock(m_tallyMutex);
    if (std::none_of(m_events.begin(), m_events.end(), [](const auto& event) { return event.second > 1; }))
        return {};
    std::string text;
    for (const auto& [key, count] : m_events)
        text += (text.empty() ? "Of the store's connections, " : "; ") + DescribeCaller(key.first) + " " +
                DescribeEvent(key.second) + " " + (count == 1 ? std::string("once") : std::to_string(count) + " times");
    return text + ".";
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
