#pragma once

#include "pacs/copydigest.h"

#include <boost/filesystem/path.hpp>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class DcmDataset;

/// The one copy of each instance of a retrieve that the DICOM store keeps, and the rule of which copy takes the place
/// of the one held.
namespace StoreCopies
{
/// Who sent a copy of an instance, as far as the store can tell, the least trusted first.
enum class Sender
{
    Stranger,
    /// A caller from the title that the archive is called by, whose request does not name the move as its originator.
    ArchivesTitle,
    /// A request that names the move as its originator, as the archive's sub-operations do, from another title than
    /// the one that the archive is called by, as an archive that sends from a title of its own does.
    Move,
    /// A request that names the move as its originator from the title that the archive is called by. The move's
    /// message ID is drawn afresh for each move, so only a stranger that borrows the archive's title and learns it
    /// comes so far.
    ArchivesMove
};

/// Who sent a copy: as far as the store can tell, and from which title.
struct CopySender
{
    Sender sender;
    std::string callingTitle;
};

/// What became of a copy of an instance that the store was to keep.
enum class Placement
{
    /// The first whole copy, now in the folder.
    Placed,
    /// The archive's copy, which takes the place of another caller's.
    Replaced,
    /// A copy alike the one held, which stays as it is.
    Alike,
    /// A copy that differs from the one held, which is kept.
    Other,
    /// A copy that differs from the one held as it came, whose values are not compared with the held one's, as one of
    /// the two declares more pixels than the store decodes; the one held is kept.
    TooLargeToCompare,
    /// A copy that differs from the one held as it came, whose comparison with it the store's stopping ended; the one
    /// held is kept.
    ComparisonStopped,
    Failed
};

/// Whether the store answers a copy so placed as stored: the sender may count it among what it sent.
constexpr bool IsAnsweredAsStored(Placement placement)
{
    return placement == Placement::Placed || placement == Placement::Replaced || placement == Placement::Alike;
}

/// What became of a copy of an instance, and who sent the copy held beside it and where that lies: for a copy set
/// aside, the one kept; for one that took the place of another, the one it took the place of, whose file was removed
/// where it was not overwritten, as that of a copy of another class.
struct PlaceOutcome
{
    Placement placement;
    std::optional<CopySender> other;
    boost::filesystem::path otherPath = {};
};

/// How the values of two copies of an instance compare, or why they were not compared.
enum class Comparison
{
    Alike,
    Differs,
    /// One of them declares more pixels than the store decodes.
    TooLarge,
    /// The store stopped comparing.
    Stopped
};

/// A copy of an instance as the store compares it with the one held: who sent it, its digest as it came, and those of
/// its values beside its pixels and of its values, which are worked out only where the two differ as they came, and
/// then once.
class ArrivingCopy
{
public:
    ArrivingCopy(DcmDataset& dataset, std::string callingTitle);

    const std::string& GetCallingTitle() const { return m_callingTitle; }
    const std::string& GetDigestAsItCame() const { return m_asItCame; }
    /// Worked out once.
    const std::string& GetDigestBesidePixels();
    std::optional<std::string> TakeDigestBesidePixels() { return std::move(m_besidePixels); }
    /// Worked out once, unless `stop` ends it.
    const CopyDigest::Values& GetValuesDigest(std::stop_token stop);
    /// The digest of its values, where it has been worked out to its end.
    std::optional<CopyDigest::Values> TakeValuesDigest();
    /// What the decoders logged as they decoded it, if they did.
    const std::vector<std::string>& GetDecoderLines() const { return m_decoderLines; }

private:
    DcmDataset& m_dataset;
    std::string m_callingTitle;
    std::string m_asItCame;
    std::optional<std::string> m_besidePixels;
    std::optional<CopyDigest::Values> m_values;
    std::vector<std::string> m_decoderLines;
};

/// The copies held, one of each instance by its SOP Instance UID.
class HeldCopies
{
public:
    /// Tells what the decoders logged of a held copy that the caller sent, where it was decoded for a comparison that
    /// counted: one made while no other copy took its place.
    using TellDecoderLines =
        std::function<void(const std::string& callingTitle, const std::vector<std::string>& lines)>;

    explicit HeldCopies(TellDecoderLines tellDecoderLines) : m_tellDecoderLines(std::move(tellDecoderLines)) {}

    /// Puts a whole copy of an instance, written at `partial`, at `path`, where no copy of it is held from this
    /// retrieve, or where this one takes the place of the one held, of whatever class: a copy that names the move that
    /// of one sent by a less trusted sender, or one from the title that the archive is called by a stranger's that
    /// differs from it as it came, neither of them decoded; otherwise removes it.
    PlaceOutcome Place(const std::string& instanceUid, Sender sender, ArrivingCopy& copy,
                       const boost::filesystem::path& partial, const boost::filesystem::path& path);
    /// The copies answered as stored that count toward what the archive counts: of each instance, those from the most
    /// trusted sender that had one answered so. A stranger's copy beside one from a more trusted sender counts for
    /// nothing, whichever came first; an archive's count however it names the move on each instance and whichever
    /// titles it calls from. Any thread may call it.
    int CountStored() const;

    /// Ends every comparison under way or waiting for its turn to decode, and every one to come, untold, so that the
    /// store stops at once however many large copies callers sent. Any thread may call it.
    void StopComparing() { m_stopping.request_stop(); }

private:
    /// Where one comparison at a time decodes, the others waiting for their turn.
    class Lane
    {
    public:
        /// The lane, held while this lives, if it was had before the stop.
        class Turn
        {
        public:
            /// Waits for the lane and takes it, unless `stop` is asked to stop first.
            Turn(Lane& lane, std::stop_token stop);
            ~Turn();
            Turn(const Turn&) = delete;
            Turn& operator=(const Turn&) = delete;

            bool IsHad() const { return m_lane != nullptr; }

        private:
            Lane* m_lane = nullptr;
        };

    private:
        std::mutex m_mutex;
        std::condition_variable_any m_left;
        bool m_isTaken = false;
    };

    /// The copy of an instance that the store holds: the digests of its data set as it came and, once a copy that
    /// differs from it as it came has asked for them, of its values beside its pixels and of its values; who sent it,
    /// and from which title; and where it lies.
    struct HeldCopy
    {
        std::string asItCame;
        std::optional<std::string> besidePixels;
        std::optional<CopyDigest::Values> values;
        Sender sender;
        std::string callingTitle;
        boost::filesystem::path path;
    };
    /// The copies of an instance answered as stored from the most trusted sender that had one answered so, and who
    /// that is; however the copies' answers follow each other, the same ones are counted.
    struct StoredCopies
    {
        void Add(Sender from);

        Sender sender = Sender::Stranger;
        int count = 0;
    };
    /// An instance of which copies come: the copy held, if any, how many have been put in place and the copies answered
    /// as stored, all under its lock, which no decoding holds.
    struct Instance
    {
        mutable std::mutex mutex;
        std::optional<HeldCopy> held;
        int placements = 0;
        StoredCopies stored;
    };
    static bool IsAlikeAsItCame(const HeldCopy& held, const ArrivingCopy& copy);
    /// Compares the copy with the one held: whether they have the same values. Only where they differ as they came,
    /// and not in their values beside their pixels, are the digests of their values worked out, the held copy's beside
    /// the arriving one's, and kept in `held` and in `copy`, so that comparing them again decodes nothing. What the
    /// decoders logged of the held copy, where this decoded it, is left in `heldLines`, to be told only if the
    /// comparison counts. `sender` sent the arriving copy.
    Comparison CompareValues(HeldCopy& held, ArrivingCopy& copy, Sender sender, std::vector<std::string>& heldLines);
    /// Puts the copy in place of the one held, if any, with the instance's lock held.
    static Placement PutInPlace(Instance& instance, Sender sender, ArrivingCopy& copy,
                                const boost::filesystem::path& partial, const boost::filesystem::path& path);

    /// Registered for as long as copies may be compared.
    const CopyDigest::Decoders m_decoders;
    /// Taken by the one comparison that decodes for a stranger's copy, and by the one for a copy of the archive's, so
    /// that the store holds no more than a frame of each of four copies decoded, however many callers send copies that
    /// differ as they came, and the archive's copies never wait on a stranger's decoding.
    Lane m_strangersLane;
    Lane m_archivesLane;
    std::stop_source m_stopping;
    mutable std::mutex m_instancesMutex;
    /// By SOP Instance UID; an entry, once made, stays where it is.
    std::map<std::string, Instance> m_instances;
    const TellDecoderLines m_tellDecoderLines;
};
} // namespace StoreCopies
