#pragma once

#include "pacs/dicomstore.h"
#include "pacs/storewords.h"

#include <dcmtk/dcmnet/assoc.h>
#include <dcmtk/dcmnet/dcmtrans.h>
#include <dcmtk/dcmnet/scp.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

class StoreConnection;

/// What a connection asks of the store it belongs to.
class ConnectionOwner
{
public:
    virtual ~ConnectionOwner() = default;
    /// Whether every association that the store serves side by side is taken.
    virtual bool IsCrowded() = 0;
    /// Whether the title is the archive's, or that of an association that has sent an instance of the study.
    virtual bool IsArchive(const std::string& callingTitle) = 0;
    /// Gives the connection the one place, where no other holds it, in which an association from the archive's title
    /// that has sent nothing keeps the archive's patience while every association is taken, so that strangers under
    /// that title hold no more than that one. A stranger that takes it first keeps it from the archive.
    virtual void ClaimArchivePlace(const StoreConnection& connection) = 0;
    /// Whether the connection holds that place.
    virtual bool HoldsArchivePlace(const StoreConnection& connection) = 0;
    /// Gives up the place, if the connection holds it.
    virtual void LeaveArchivePlace(const StoreConnection& connection) = 0;
    /// Whether the connections still open are to be cut off, the store stopping.
    virtual bool HasStopped() const = 0;
    virtual void NoteCut(const std::string& callingTitle, DicomStore::Cut reason) = 0;
    /// Counts the event, and tells it in the log where it is the first of its kind from the caller.
    virtual void TellFirst(const std::string& callingTitle, StoreWords::Event event) = 0;
};

/// How the store refuses an association for one of the toolkit's reasons, as the toolkit itself would answer.
struct Refusal
{
    DcmRefuseReasonType reason;
    StoreWords::Event event;
    T_ASC_RejectParametersResult result;
    T_ASC_RejectParametersReason diagnosis;
};

/// The refusal for the toolkit's reason.
const Refusal& FindRefusal(DcmRefuseReasonType reason);

/// The store's end of a connection, which cuts off a peer that stays silent for longer than the store waits for it, or
/// spreads a PDU over as long, or, while every association is taken, has sent no instance of the study soon after it
/// was accepted, whatever else it sends. The toolkit's own wait would end too, but it would then wait up to three
/// minutes more for the peer to close the connection, and its socket read timeout, which bounds a pause inside a PDU,
/// is one for the whole process.
/// It takes the peer's association request whole before the toolkit reads any of it: a peer that pauses or leaves
/// inside its request, or sends something else, is to the toolkit one that closed the connection at once, which it
/// lets go without a word, and the store tells of it once for each caller.
/// Lives on the thread that serves it, and is used from that thread only.
class StoreConnection : public DcmTCPConnection
{
public:
    StoreConnection(DcmNativeSocketType socket, ConnectionOwner& owner);
    ~StoreConnection() override;

    /// The connection that this thread serves, or null.
    static StoreConnection* OfThisThread();

    /// Until the store has answered its request, a peer must send it without a pause.
    ssize_t read(void* buffer, size_t size) override;
    ssize_t write(void* buffer, size_t size) override;
    /// Any wait is bounded by the store's patience, the toolkit's wait for a peer to close after an answer included.
    OFBool networkDataAvailable(int timeout) override;

    /// Whether the peer sent a whole association request, and the toolkit has it.
    bool HasWholeRequest() const { return m_request.state == RequestState::Whole; }
    std::string GetCallingTitle() const { return StoreWords::CallingTitleOf(m_request.bytes); }
    /// Whether the store has cut the peer off, so that the toolkit's error at the cut need not tell of it again.
    bool HasCutPeer() const { return m_hasCutPeer; }
    /// Gives the association the archive's patience for as long as it lasts, as one that has sent an instance of the
    /// study has: it never yields to make room for another.
    void TakeForArchive() { m_isTakenForArchive = true; }
    /// Tells that the data set of a store request is arriving, or has ended: while every association is taken, one
    /// whose first instance is under way in PDUs as long as a sender of a large instance sends is given the archive's
    /// patience for it, however long it takes.
    void BeginInstance()
    {
        m_instanceStart = Clock::now();
        m_isInstanceTrickled = false;
    }
    void EndInstance() { m_instanceStart.reset(); }

    /// Answers the association request with a refusal for the toolkit's reason.
    void Refuse(const Refusal& refusal);

private:
    enum class RequestState
    {
        Unread,
        Whole,
        Failed
    };
    using Clock = std::chrono::steady_clock;

    /// The association request, as far as it came, how much of it the toolkit has read, and by when it must be whole:
    /// one bound for the whole request, however the peer spreads it out.
    struct Request
    {
        RequestState state = RequestState::Unread;
        std::string bytes;
        size_t handedOn = 0;
        Clock::time_point deadline;
    };

    /// The PDU that the peer sends after its request, as far as it came, and when it began: the whole PDU must come
    /// within the time that the association may be silent, however the peer spreads it out.
    struct Pdu
    {
        size_t headerBytes = 0;
        uint8_t type = 0;
        /// The length of its body, once its header is whole, and the bytes of it that are still to come.
        uint64_t bodyLength = 0;
        uint64_t bodyLeft = 0;
        /// The header of the first value that the body of a P-DATA PDU carries, as far as it came.
        std::array<uint8_t, 6> firstValue{};
        size_t firstValueBytes = 0;
        Clock::time_point start;
    };

    /// How long the peer may be silent, and why it is cut off after that.
    struct Patience
    {
        std::chrono::seconds wait;
        DicomStore::Cut cut;
    };

    Patience GetPatience();
    /// While every association is taken, claims the archive's place for an association from the archive's title that
    /// has sent nothing, where no other holds it.
    void ClaimArchivePlaceIfCrowded();
    /// Whether the association has the archive's patience: it has sent an instance of the study, or a request that
    /// names the move as its originator, or it calls from the archive's title while the store has room, or while it
    /// holds the archive's place.
    bool IsTakenForArchive();
    /// Follows the PDUs that the peer sends through the bytes read from it.
    void FollowPdus(const void* bytes, size_t size);
    /// Takes the instance under way for one that the peer trickles, where a PDU of its data set other than the last
    /// is shorter than `DicomStore::k_fullPduBytes`, as no sender of a large instance sends one.
    void JudgePdu();
    void TakeRequest();
    bool IsAssociationRequest();
    /// The length of the whole request, by its PDU header.
    size_t RequestLength() const;
    /// Reads the request until it holds `size` bytes; false, once it is told, if the peer leaves first or has not sent
    /// them by the request's deadline.
    bool Receive(size_t size);
    /// Nothing if the peer sends before `until`, or else why it is to be cut off: it did not, or it was silent for as
    /// long as it may be, or has spent as long on the PDU it sends, or while every association is taken it has sent no
    /// instance of the study as long after it was accepted as a stranger may pause then, or the store has stopped.
    std::optional<DicomStore::Cut> AwaitPeer(Clock::time_point until);
    /// Why the association is to make room for another, if it is: every association is taken, it does not have the
    /// archive's patience, and it has sent no instance of the study `DicomStore::k_requestSeconds` after it was
    /// accepted; or, its first instance under way, the peer has been silent for as long since `silentSince`, or the
    /// instance is not whole `DicomStore::k_archiveIdleSeconds` after it began.
    std::optional<DicomStore::Cut> FindYield(Clock::time_point silentSince);
    void CutOff(DicomStore::Cut reason);

    ConnectionOwner& m_owner;
    bool m_hasAnswered = false;
    Clock::time_point m_answeredAt;
    bool m_hasCutPeer = false;
    bool m_isTakenForArchive = false;
    /// When the data set of the store request under way began to arrive, and whether it comes in PDUs too short for a
    /// sender of a large instance.
    std::optional<Clock::time_point> m_instanceStart;
    bool m_isInstanceTrickled = false;
    Request m_request;
    Pdu m_pdu;
};
