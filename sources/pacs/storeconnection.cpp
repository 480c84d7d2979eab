/*
 * Stands between the toolkit and a peer's socket, so that the toolkit's own reads and waits carry
 * the store's limits on how long a peer may take. The first read or wait takes in the whole
 * association request, which is held and then handed on as the toolkit asks for it; bytes after it
 * come straight from the socket and are followed PDU by PDU. Waits for the peer that may block end
 * in one loop, which weighs the stop, crowding and slowness and names why a connection is cut. The
 * owner, asked anew on each pass, says whether the store has stopped or is crowded and which
 * connection has the archive's place.
 */
#include "pacs/storeconnection.h"

#include <dcmtk/dcmnet/dul.h>
#include <dcmtk/oflog/oflog.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include <poll.h>
#include <sys/socket.h>

using StoreWords::Event;

namespace
{
OFLogger s_log = OFLog::getLogger("dcmtk.apps.movescu");

/// How often a connection that waits for its peer looks whether the store needs its thread for another.
constexpr auto k_crowdingLook = std::chrono::milliseconds(250);

/// How the store refuses an association for each of the toolkit's reasons, as the toolkit itself would answer.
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

/// The header of an association request's PDU: its type, a reserved byte and the length of what follows.
constexpr size_t k_pduHeaderBytes = 6;
/// The most that an association request can hold: its 68 bytes of fixed fields and 130 items of at most 64 KiB, the
/// application context, 128 presentation contexts and the user information.
constexpr size_t k_maxRequestBytes = k_pduHeaderBytes + 68 + 130 * (4 + 0xFFFF);

/// The longest association request that the store holds: no longer than the toolkit takes, which keeps a peer from
/// making it hold megabytes that the toolkit would refuse.
size_t GetRequestLimit()
{
    // The toolkit's limit leaves out the PDU's header, so the header is added before the two are
    // compared. A limit of 0 sets none, and the most that a request can hold applies alone: 6 + 68
    // + 130 * 65539 = 8520144 bytes.
    const size_t toolkitLimit = dcmAssociatePDUSizeLimit.get();
    return toolkitLimit == 0 ? k_maxRequestBytes : std::min(k_maxRequestBytes, k_pduHeaderBytes + toolkitLimit);
}

static_assert(DicomStore::k_fullPduBytes == ASC_MINIMUMPDUSIZE / 2);

/// The connection that this thread serves, while it lives.
thread_local StoreConnection* t_connection = nullptr;
} // namespace

const Refusal& FindRefusal(DcmRefuseReasonType reason)
{
    // The result refers to a constant that lasts as long as the program, so callers may keep the
    // reference.
    const auto found = std::find_if(std::begin(k_refusals), std::end(k_refusals),
                                    [reason](const Refusal& refusal) { return refusal.reason == reason; });
    return found == std::end(k_refusals) ? k_otherRefusal : *found;
}

StoreConnection* StoreConnection::OfThisThread() { return t_connection; }

StoreConnection::StoreConnection(DcmNativeSocketType socket, ConnectionOwner& owner)
    : DcmTCPConnection(socket),
      m_owner(owner),
      m_request{.deadline = Clock::now() + std::chrono::seconds(DicomStore::k_requestSeconds)}
{
    // Set for the thread that constructs the connection, so the thread that serves it has to be
    // the one that makes it.
    t_connection = this;
}
StoreConnection::~StoreConnection()
{
    m_owner.LeaveArchivePlace(*this);
    // A later connection made on this thread may have taken the pointer over, and then it has to
    // stay.
    if (t_connection == this)
        t_connection = nullptr;
}

ssize_t StoreConnection::read(void* buffer, size_t size)
{
    TakeRequest();
    // Returning 0 reads as the peer's having closed, so the toolkit gives up on a request that
    // failed.
    if (m_request.state == RequestState::Failed)
        return 0;
    // Held bytes go out before the socket is touched. With 100 held and 6 asked for, the first
    // call hands on 6 and the next starts at the seventh.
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
    // Only bytes after the request get here, so the following of PDUs starts on a PDU's first
    // byte.
    const ssize_t received = DcmTCPConnection::read(buffer, size);
    if (received > 0)
        FollowPdus(buffer, size_t(received));
    return received;
}

ssize_t StoreConnection::write(void* buffer, size_t size)
{
    // Only the first write sets the time, from which a crowded store counts how long a caller may
    // go without an instance.
    if (!m_hasAnswered)
        m_answeredAt = Clock::now();
    m_hasAnswered = true;
    return DcmTCPConnection::write(buffer, size);
}

OFBool StoreConnection::networkDataAvailable(int timeout)
{
    TakeRequest();
    // A failed request counts as data too: the toolkit then reads and meets the end of the stream
    // instead of waiting.
    if (m_request.state == RequestState::Failed || m_request.handedOn < m_request.bytes.size())
        return true;
    // A mere look at the socket never cuts the peer off, except after the stop, when the wait
    // below ends at once with a cut.
    if (timeout <= 0 && !m_owner.HasStopped())
        return DcmTCPConnection::networkDataAvailable(timeout);
    const std::optional<DicomStore::Cut> cut = AwaitPeer(Clock::now() + std::chrono::seconds(std::max(timeout, 0)));
    if (cut)
        CutOff(*cut);
    return !cut;
}

void StoreConnection::Refuse(const Refusal& refusal)
{
    const auto result = uint8_t(refusal.result);
    // The toolkit's reason constants carry the source above the low byte; in the PDU the source
    // has a byte of its own.
    const auto diagnosis = uint8_t(refusal.diagnosis & 0xFF);
    uint8_t rejection[] = {DUL_TYPEASSOCIATERJ, 0, 0, 0, 0, 4, 0, result, ASC_SOURCE_SERVICEUSER, diagnosis};
    // Sent through this class's own write, so that a refusal counts as the answer as well.
    write(rejection, sizeof(rejection));
}

StoreConnection::Patience StoreConnection::GetPatience()
{
    using std::chrono::seconds;
    if (!m_hasAnswered)
        return {seconds(DicomStore::k_requestSeconds), DicomStore::Cut::SlowRequest};
    if (IsTakenForArchive())
        return {seconds(DicomStore::k_archiveIdleSeconds), DicomStore::Cut::ArchiveIdle};
    return {seconds(DicomStore::k_idleSeconds), DicomStore::Cut::Idle};
}

void StoreConnection::ClaimArchivePlaceIfCrowded()
{
    // Claiming promises nothing: whether the place was had is asked of the owner afterwards, in
    // IsTakenForArchive.
    if (m_hasAnswered && !m_isTakenForArchive && m_owner.IsCrowded() && m_owner.IsArchive(GetCallingTitle()))
        m_owner.ClaimArchivePlace(*this);
}

bool StoreConnection::IsTakenForArchive()
{
    if (m_isTakenForArchive)
        return true;
    // While there is room the title alone is enough; once the store is crowded, the connection
    // must also hold the archive's place.
    return m_hasAnswered && m_owner.IsArchive(GetCallingTitle()) &&
           (!m_owner.IsCrowded() || m_owner.HoldsArchivePlace(*this));
}

void StoreConnection::FollowPdus(const void* bytes, size_t size)
{
    const auto* next = static_cast<const uint8_t*>(bytes);
    const uint8_t* const end = next + size;
    while (next < end)
    {
        if (m_pdu.headerBytes == 0)
        {
            m_pdu.start = Clock::now();
            m_pdu.type = *next;
        }
        // A header may arrive split over several reads, so it is gathered byte by byte. Length
        // bytes 00 00 01 02 build up as 0, 0, 1 and 258.
        if (m_pdu.headerBytes < k_pduHeaderBytes)
        {
            // The last four bytes of the header give the length of the body.
            if (m_pdu.headerBytes >= k_pduHeaderBytes - 4)
                m_pdu.bodyLength = m_pdu.bodyLength << 8 | *next;
            m_pdu.bodyLeft = m_pdu.bodyLength;
            ++m_pdu.headerBytes;
            ++next;
        }
        else if (m_pdu.firstValueBytes < m_pdu.firstValue.size() && m_pdu.bodyLeft > 0)
        {
            m_pdu.firstValue[m_pdu.firstValueBytes++] = *next;
            --m_pdu.bodyLeft;
            ++next;
            if (m_pdu.firstValueBytes == m_pdu.firstValue.size())
                JudgePdu();
        }
        else
        {
            // The rest of a body is skipped in one step, at most to the end of this buffer; what
            // is left carries over to the next read.
            const auto taken = size_t(std::min<uint64_t>(m_pdu.bodyLeft, uint64_t(end - next)));
            m_pdu.bodyLeft -= taken;
            next += taken;
        }
        // Clearing the state also marks that no PDU is under way, which AwaitPeer reads from the
        // header count. A PDU with an empty body ends here with its header.
        if (m_pdu.headerBytes == k_pduHeaderBytes && m_pdu.bodyLeft == 0)
            m_pdu = {};
    }
}

void StoreConnection::JudgePdu()
{
    // The header of a value: its length, its presentation context and whether it is a command and the last fragment.
    constexpr uint8_t k_isCommand = 0x01, k_isLast = 0x02;
    const uint8_t control = m_pdu.firstValue[5];
    // A last fragment may be short for want of more data, so only a short data fragment with
    // others to follow marks the instance as trickled.
    if (m_instanceStart && m_pdu.type == DUL_TYPEDATA && !(control & (k_isCommand | k_isLast)) &&
        m_pdu.bodyLength < DicomStore::k_fullPduBytes)
        m_isInstanceTrickled = true;
}

void StoreConnection::TakeRequest()
{
    if (m_request.state != RequestState::Unread)
        return;
    // The order matters: the type and length can be read only once the header is held, and the
    // length is checked before that many bytes are awaited.
    const bool isWhole = Receive(k_pduHeaderBytes) && IsAssociationRequest() && Receive(RequestLength());
    m_request.state = isWhole ? RequestState::Whole : RequestState::Failed;
}

bool StoreConnection::IsAssociationRequest()
{
    if (uint8_t(m_request.bytes[0]) != DUL_TYPEASSOCIATERQ)
        m_owner.TellFirst(GetCallingTitle(), Event::NotARequest);
    else if (RequestLength() > GetRequestLimit())
        m_owner.TellFirst(GetCallingTitle(), Event::RequestTooLong);
    else
        return true;
    return false;
}

size_t StoreConnection::RequestLength() const
{
    // Big-endian, from the header's last four bytes: 00 00 01 00 gives 256, and 262 with the
    // header.
    size_t length = 0;
    for (size_t i = 2; i < k_pduHeaderBytes; ++i)
        length = length << 8 | uint8_t(m_request.bytes[i]);
    return k_pduHeaderBytes + length;
}

bool StoreConnection::Receive(size_t size)
{
    // The size is the total to hold, not what to add, so the second call goes on from the header.
    while (m_request.bytes.size() < size)
    {
        // The deadline was set when the connection was made, so a peer that sends byte by byte
        // gains no time.
        if (const std::optional<DicomStore::Cut> cut = AwaitPeer(m_request.deadline))
        {
            CutOff(*cut);
            return false;
        }
        char chunk[4096];
        // Never reads past the size asked for, so bytes behind the request stay in the socket for
        // later reads.
        const ssize_t received = DcmTCPConnection::read(chunk, std::min(sizeof(chunk), size - m_request.bytes.size()));
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
        {
            m_owner.TellFirst(GetCallingTitle(), Event::LeftInRequest);
            return false;
        }
        m_request.bytes.append(chunk, size_t(received));
    }
    return true;
}

// Returns nothing once the socket has something to report, a hang-up included, which the read that
// follows then finds; otherwise the reason to cut the connection.
std::optional<DicomStore::Cut> StoreConnection::AwaitPeer(Clock::time_point until)
{
    const Clock::time_point start = Clock::now();
    for (Clock::time_point now = start;; now = Clock::now())
    {
        if (m_owner.HasStopped())
            return DicomStore::Cut::StillOpenAtStop;
        // Looked at anew each time, as the store fills and empties.
        ClaimArchivePlaceIfCrowded();
        // Comes after the claim, so that an archive's connection has had its chance at the place
        // before it is judged as a stranger's.
        if (const std::optional<DicomStore::Cut> yield = FindYield(start))
            return yield;
        const Patience patience = GetPatience();
        Clock::time_point deadline = std::min(until, start + patience.wait);
        if (m_pdu.headerBytes > 0)
        {
            // Counted from the PDU's first byte, not from the last one received, so trickled bytes
            // do not extend it.
            if (now >= m_pdu.start + patience.wait)
                return DicomStore::Cut::SlowPdu;
            deadline = std::min(deadline, m_pdu.start + patience.wait);
        }
        if (now >= deadline)
            return patience.cut;
        // Rounded up, as 0.4 ms left would otherwise become a wait of 0 and the loop would spin
        // until the deadline.
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(k_crowdingLook, deadline - now));
        pollfd peer{getSocket(), POLLIN, 0};
        if (poll(&peer, 1, int(wait.count())) > 0)
            return std::nullopt;
    }
}

std::optional<DicomStore::Cut> StoreConnection::FindYield(Clock::time_point silentSince)
{
    using std::chrono::seconds;
    if (!m_hasAnswered || !m_owner.IsCrowded() || IsTakenForArchive())
        return std::nullopt;
    const Clock::time_point now = Clock::now();
    const seconds strangersPause(DicomStore::k_requestSeconds);
    // Without an instance, or with a trickled one, the pause runs from the first answer, so other
    // traffic does not renew it.
    if (!m_instanceStart || m_isInstanceTrickled)
    {
        if (now < m_answeredAt + strangersPause)
            return std::nullopt;
        return m_instanceStart ? DicomStore::Cut::TrickledInstanceWhileCrowded
                               : DicomStore::Cut::NoInstanceWhileCrowded;
    }
    // Here the silence starts with the present wait, so each arrival renews it; the limit on the
    // whole instance below is not renewed.
    if (now >= silentSince + strangersPause)
        return DicomStore::Cut::SilentWhileCrowded;
    if (now >= *m_instanceStart + seconds(DicomStore::k_archiveIdleSeconds))
        return DicomStore::Cut::SlowInstanceWhileCrowded;
    return std::nullopt;
}

void StoreConnection::CutOff(DicomStore::Cut reason)
{
    // Shuts the socket down without closing it, so the descriptor stays valid for the toolkit,
    // whose further reads find the end.
    shutdown(getSocket(), SHUT_RDWR);
    // Further waits on a cut connection may end here again; the owner is told only the first
    // reason.
    if (m_hasCutPeer)
        return;
    m_hasCutPeer = true;
    m_owner.NoteCut(GetCallingTitle(), reason);
}
