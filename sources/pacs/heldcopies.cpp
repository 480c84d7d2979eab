#include "pacs/heldcopies.h"

#include "pacs/decodercatch.h"

#include <boost/filesystem/operations.hpp>

#include <future>

namespace StoreCopies
{
namespace
{
using CopyDigest::Outcome;

/// A digest of a copy's values, and what the decoders logged as they decoded it.
struct ValuesDigest
{
    CopyDigest::Values values;
    std::vector<std::string> decoderLines;
};

/// The digest that `digestValues` works out, with what the decoders logged on this thread meanwhile.
template <typename DigestValues>
ValuesDigest CatchDecoders(DigestValues digestValues)
{
    const DecoderCatch caught;
    CopyDigest::Values values = digestValues();
    return {std::move(values), caught.GetLines()};
}

/// The placement of a copy that does not take the place of the one held, by how the two compare.
Placement SetAside(Comparison comparison)
{
    switch (comparison)
    {
    case Comparison::Alike:
        return Placement::Alike;
    case Comparison::Differs:
        return Placement::Other;
    case Comparison::TooLarge:
        return Placement::TooLargeToCompare;
    case Comparison::Stopped:
        return Placement::ComparisonStopped;
    }
    return Placement::Other;
}

/// How the two copies compare by their digests: where either was stopped, or is too large to decode, they are not
/// compared; where either cannot be read, they differ.
Comparison Compare(const CopyDigest::Values& held, const CopyDigest::Values& arriving)
{
    const auto either = [&](Outcome outcome) { return held.outcome == outcome || arriving.outcome == outcome; };
    if (either(Outcome::Stopped))
        return Comparison::Stopped;
    if (either(Outcome::TooLarge))
        return Comparison::TooLarge;
    if (either(Outcome::Unreadable))
        return Comparison::Differs;
    return held.digest == arriving.digest ? Comparison::Alike : Comparison::Differs;
}
} // namespace

ArrivingCopy::ArrivingCopy(DcmDataset& dataset, std::string callingTitle)
    : m_dataset(dataset), m_callingTitle(std::move(callingTitle)), m_asItCame(CopyDigest::DigestAsItCame(dataset))
{
}

const std::string& ArrivingCopy::GetDigestBesidePixels()
{
    if (!m_besidePixels)
        m_besidePixels = CopyDigest::DigestValuesBesidePixelsOf(m_dataset);
    return *m_besidePixels;
}

const CopyDigest::Values& ArrivingCopy::GetValuesDigest(std::stop_token stop)
{
    if (!m_values)
    {
        ValuesDigest values = CatchDecoders([&] { return CopyDigest::DigestValuesOf(m_dataset, std::move(stop)); });
        m_values = std::move(values.values);
        m_decoderLines = std::move(values.decoderLines);
    }
    return *m_values;
}

std::optional<CopyDigest::Values> ArrivingCopy::TakeValuesDigest()
{
    if (m_values && m_values->outcome == Outcome::Stopped)
        return std::nullopt;
    return std::move(m_values);
}

PlaceOutcome HeldCopies::Place(const std::string& instanceUid, Sender sender, ArrivingCopy& copy,
                               const boost::filesystem::path& partial, const boost::filesystem::path& path)
{
    Instance& instance = [&]() -> Instance& {
        const std::scoped_lock lock(m_instancesMutex);
        return m_instances[instanceUid];
    }();
    // The copies are compared outside the instance's lock, so that no decoding holds up another copy of it; where a
    // copy was put in place meanwhile, this one is compared with that one.
    for (;;)
    {
        std::optional<HeldCopy> held;
        int placements = 0;
        {
            const std::scoped_lock lock(instance.mutex);
            held = instance.held;
            placements = instance.placements;
        }
        // A copy that names the move takes the place of a less trusted sender's, whatever its values, as the archive's
        // own title outranks another where both name it. Another copy takes the place of a less trusted caller's where
        // it differs from it as it came, without either being decoded, so that what a stranger sent before costs the
        // archive's copies nothing; the values kept are the more trusted caller's either way. Where it does not take
        // the place, it is set aside by how their values compare.
        std::optional<Placement> setAside;
        std::vector<std::string> heldLines;
        if (held)
        {
            const bool takesPlace = sender > held->sender && (sender >= Sender::Move || !IsAlikeAsItCame(*held, copy));
            if (!takesPlace)
                setAside = SetAside(CompareValues(*held, copy, sender, heldLines));
        }

        Placement placement = Placement::Failed;
        {
            const std::scoped_lock lock(instance.mutex);
            if (instance.placements != placements)
                continue;
            if (held && held->besidePixels)
                instance.held->besidePixels = held->besidePixels;
            if (held && held->values)
                instance.held->values = held->values;
            if (setAside)
            {
                boost::system::error_code error;
                boost::filesystem::remove(partial, error);
                placement = *setAside;
            }
            else
                placement = PutInPlace(instance, sender, copy, partial, path);
            if (IsAnsweredAsStored(placement))
                instance.stored.Add(sender);
        }
        // Only now is the comparison known to count: where another copy took the held one's place meanwhile, the
        // decoders may have read the rest of the held copy from the new one's file.
        if (!heldLines.empty())
            m_tellDecoderLines(held->callingTitle, heldLines);
        if (!held || placement == Placement::Failed)
            return {placement, std::nullopt};
        return {placement, CopySender{held->sender, held->callingTitle}, held->path};
    }
}

int HeldCopies::CountStored() const
{
    const std::scoped_lock lock(m_instancesMutex);
    int count = 0;
    for (const auto& [uid, instance] : m_instances)
    {
        const std::scoped_lock instanceLock(instance.mutex);
        count += instance.stored.count;
    }
    return count;
}

void HeldCopies::StoredCopies::Add(Sender from)
{
    if (count > 0 && from < sender)
        return;
    if (from != sender)
    {
        sender = from;
        count = 0;
    }
    ++count;
}

Placement HeldCopies::PutInPlace(Instance& instance, Sender sender, ArrivingCopy& copy,
                                 const boost::filesystem::path& partial, const boost::filesystem::path& path)
{
    boost::system::error_code error;
    boost::filesystem::rename(partial, path, error);
    if (error)
    {
        boost::filesystem::remove(partial, error);
        return Placement::Failed;
    }
    const bool isFirst = !instance.held;
    if (!isFirst && instance.held->path != path)
        boost::filesystem::remove(instance.held->path, error);
    instance.held = HeldCopy{.asItCame = copy.GetDigestAsItCame(),
                             .besidePixels = copy.TakeDigestBesidePixels(),
                             .values = copy.TakeValuesDigest(),
                             .sender = sender,
                             .callingTitle = copy.GetCallingTitle(),
                             .path = path};
    ++instance.placements;
    return isFirst ? Placement::Placed : Placement::Replaced;
}

bool HeldCopies::IsAlikeAsItCame(const HeldCopy& held, const ArrivingCopy& copy)
{
    return !copy.GetDigestAsItCame().empty() && copy.GetDigestAsItCame() == held.asItCame;
}

Comparison HeldCopies::CompareValues(HeldCopy& held, ArrivingCopy& copy, Sender sender,
                                     std::vector<std::string>& heldLines)
{
    if (IsAlikeAsItCame(held, copy))
        return Comparison::Alike;
    // Copies that differ beside their pixels differ in their values, whatever pixels they declare, so that a stranger's
    // held copy of other frames costs the copies compared with it no decoding and no turn.
    if (!held.besidePixels)
        held.besidePixels = CopyDigest::DigestValuesBesidePixelsOfFile(held.path.string());
    const std::string& besidePixels = copy.GetDigestBesidePixels();
    if (!besidePixels.empty() && !held.besidePixels->empty() && besidePixels != *held.besidePixels)
        return Comparison::Differs;
    const std::stop_token stop = m_stopping.get_token();
    const Lane::Turn turn(sender == Sender::Stranger ? m_strangersLane : m_archivesLane, stop);
    if (!turn.IsHad())
        return Comparison::Stopped;
    // The held copy is decoded beside the arriving one, where the system can start a thread for it.
    std::future<ValuesDigest> heldValues;
    if (!held.values)
        heldValues = std::async(std::launch::async | std::launch::deferred, [path = held.path.string(), stop] {
            return CatchDecoders([&] { return CopyDigest::DigestValuesOfFile(path, stop); });
        });
    const CopyDigest::Values& values = copy.GetValuesDigest(stop);
    if (!heldValues.valid())
        return Compare(*held.values, values);
    ValuesDigest heldDigest = heldValues.get();
    heldLines = std::move(heldDigest.decoderLines);
    const Comparison comparison = Compare(heldDigest.values, values);
    if (heldDigest.values.outcome != Outcome::Stopped)
        held.values = std::move(heldDigest.values);
    return comparison;
}

HeldCopies::Lane::Turn::Turn(Lane& lane, std::stop_token stop)
{
    std::unique_lock lock(lane.m_mutex);
    if (!lane.m_left.wait(lock, stop, [&lane] { return !lane.m_isTaken; }))
        return;
    lane.m_isTaken = true;
    m_lane = &lane;
}

HeldCopies::Lane::Turn::~Turn()
{
    if (!m_lane)
        return;
    {
        const std::scoped_lock lock(m_lane->m_mutex);
        m_lane->m_isTaken = false;
    }
    m_lane->m_left.notify_one();
}
} // namespace StoreCopies
