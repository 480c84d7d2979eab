#pragma once

#include "pacs/dicomnetwork.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The storage service that a retrieve runs while the archive sends the study: on its own port and threads, it
/// accepts only associations that call this system's title, and writes only instances of the study asked for, whose
/// UIDs are sound and agree with the request, as "<modality>.<SOP Instance UID>" in the folder. Each file is whole
/// or absent, and holds the first whole copy of its instance that came while the store lives: a later copy alike it is
/// answered as stored, one that differs is refused as a duplicate and told of once for each caller, whatever the class
/// each names. A copy whose request names the move that the store serves as its originator is the archive's, whatever
/// title it calls from: it takes the place of any copy whose request does not, and is never refused for one; of two
/// that name it, one from the title that the archive is called by takes the place of one from another. Where the
/// archive names no originator, only a copy from the title that the archive is called by takes the place of one that
/// another caller sent, and one that differs from it as it came, without either being decoded. A stranger may borrow
/// the archive's title, and one that does so first keeps its copy from the archive's where the archive names no move,
/// or where the stranger learns the move's message ID, which the retrieve draws afresh for each move.
/// It serves associations side by side, each on a thread of its own, so that a peer that falls silent holds
/// up no other; and it cuts such a peer off soon: one whose association request is not whole `k_requestSeconds` after
/// it connected, and an accepted one that sends nothing after `k_idleSeconds`, or spends as long on one PDU. While
/// every association is taken, one that has sent no instance of the study `k_requestSeconds` after it was accepted
/// yields, whatever else it sends, such as echoes, unless its first instance is under way in full PDUs, as a sender of
/// a large instance or one over a slow link sends it: it then yields where it falls silent for `k_requestSeconds`, or
/// has not sent that instance whole `k_archiveIdleSeconds` after it began. The archive's associations may be silent for
/// `k_archiveIdleSeconds`, as long as the move's own association may, and spend as long on a PDU: one that has sent an
/// instance of the study, and one that calls from the archive's title or from that of an association that has sent an
/// instance, while the store has room. Strangers may call from those titles too, so while every association is taken
/// only one such association at a time that has sent nothing keeps that patience: the first of them to wait for its
/// peer while the store is full, which is the archive's own only where no stranger under its title came first. The
/// others, and the archive's behind such a stranger until it has sent an instance, yield as strangers do. Once the
/// store stops, a connection still open is cut off after `k_stopSeconds`. Each cut is told in the log, once for each
/// caller and reason, and counted; so is what became of each connection, such as a request received or refused, or a
/// peer that left inside it, and what came more than once is counted in the log as the store stops. Callers are named
/// by their titles, the archive's and the first `k_namedCallers` others; those from any other title are told of and
/// counted together, so that the words and the tally behind them stay as short whatever titles strangers choose.
/// Connections beyond those served wait at the port in the order they came, as many as the system lets a port hold, so
/// that peers which connect anew each time they are cut off never take the archive's place.
class DicomStore
{
public:
    /// Well below the usual ACSE timeout of 30 s, so that an archive's sub-association that waits for a thread still
    /// gets through.
    static constexpr uint32_t k_requestSeconds = 2;
    static constexpr uint32_t k_idleSeconds = 10;
    static constexpr uint32_t k_archiveIdleSeconds = DicomNetwork::k_timeoutSeconds;
    /// The associations served side by side; a connection beyond them waits until one has ended. Enough that a few
    /// dozen peers that stall at once leave the archive room.
    static constexpr size_t k_maxAssociations = 64;
    static constexpr uint32_t k_stopSeconds = 2;
    /// The length of a P-DATA PDU's body that makes it full: every sender of a large instance reaches it in each PDU
    /// of the data set but the last. It is half of the least PDU that the toolkit lets a peer hold a sender to, so
    /// that a sender held to that, as a stock one may be by its settings, or one that leaves room in each PDU for its
    /// own reasons, is not taken for one that trickles its instance a few bytes a PDU.
    static constexpr uint32_t k_fullPduBytes = 2048;
    /// The titles besides the archive's that the store names in its words.
    static constexpr size_t k_namedCallers = 5;

    /// Why the store cut a peer off.
    enum class Cut
    {
        SlowRequest,
        Idle,
        ArchiveIdle,
        SlowPdu,
        NoInstanceWhileCrowded,
        /// Its first instance under way in PDUs shorter than `k_fullPduBytes`.
        TrickledInstanceWhileCrowded,
        SilentWhileCrowded,
        SlowInstanceWhileCrowded,
        StillOpenAtStop
    };
    /// The peers cut off for one reason that called from one title: an empty title for peers that did not say theirs,
    /// none for those from the titles beyond the ones named.
    struct CutCount
    {
        std::optional<std::string> callingTitle;
        Cut reason;
        int count;
    };

    struct Settings
    {
        uint16_t port = 0;
        std::string ownTitle;
        boost::filesystem::path folder;
        std::string studyInstanceUid;
        /// The title that the archive's associations call from; empty if none is awaited.
        std::string archiveTitle;
        /// The message ID of the move whose sub-operations the store awaits, which they name, with `ownTitle`, as their
        /// originator; none if no move is awaited.
        std::optional<uint16_t> moveMessageId;
    };

    explicit DicomStore(Settings settings);
    /// Stops listening and returns once every association has ended: one still open is cut off `k_stopSeconds` after
    /// the call. A comparison of two copies of an instance, under way or waiting for its turn, ends at once, and its
    /// copy is refused as not compared, the one held kept.
    ~DicomStore();

    /// Opens the port and starts serving; false, with the toolkit's message logged, if the port cannot be had.
    bool Start();
    /// The copies of instances answered as stored, each of which counts toward what the archive counts of the move: a
    /// copy alike one held among them. Of each instance only the copies from the most trusted sender that had one
    /// answered so count, so that a stranger's copy beside one that names the move, or beside one from the archive's
    /// title, counts for nothing, whichever came first and whether or not its place was taken; and every copy of an
    /// archive counts, however it names the move on each and whichever titles it calls from.
    int GetStoredCount() const;
    /// By reason, then calling title, the titles beyond those named last.
    std::vector<CutCount> GetCuts() const;
    /// A sentence that tells who was cut off how many times and why, or nothing if no one was.
    std::string DescribeCuts() const;

private:
    class Service;

    std::unique_ptr<Service> m_service;
};
