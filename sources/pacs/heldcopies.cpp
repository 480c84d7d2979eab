#include "pacs/heldcopies.h"

#include "pacs/decodercatch.h"

#include <boost/filesystem/operations.hpp>

#include <future>

namespace StoreCopies
{
namespace
{
/// A digest of a copy's values, and what the decoders logged as they decoded it.
struct ValuesDigest
{
    std::string digest;
    std::vector<std::string> decoderLines;
};

/// The digest that `digestValues` works out, with what the decoders logged on this thread meanwhile.
template <typename DigestValues>
ValuesDigest CatchDecoders(DigestValues digestValues)
{
    const DecoderCatch caught;
    std::string digest = digestValues();
    return {std::move(digest), caught.GetLines()};
}
} // namespace

ArrivingCopy::ArrivingCopy(DcmDataset& dataset, std::string callingTitle)
    : m_dataset(dataset), m_callingTitle(std::move(callingTitle)), m_asItCame(CopyDigest::DigestAsItCame(dataset))
{
}

const std::string& ArrivingCopy::GetValuesDigest()
{
    if (!m_values)
    {
        ValuesDigest values = CatchDecoders([this] { return CopyDigest::DigestValuesOf(m_dataset); });
        m_values = std::move(values.digest);
        m_decoderLines = std::move(values.decoderLines);
    }
    return *m_values;
}

Placement HeldCopies::Place(const std::string& instanceUid, Sender sender, ArrivingCopy& copy,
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
        // The move's copy takes the place of anyone else's, whatever its values; another copy takes the place of a
        // less trusted caller's only where it differs from it. Where it does not, it is alike the held one or another.
        std::optional<Placement> setAside;
        if (held)
        {
            const auto isAlike = [&] { return CompareValues(*held, copy, sender); };
            const bool takesPlace = sender > held->sender && (sender == Sender::Move || !isAlike());
            if (!takesPlace)
                setAside = isAlike() ? Placement::Alike : Placement::Other;
        }

        const std::scoped_lock lock(instance.mutex);
        if (instance.placements != placements)
            continue;
        if (held && held->values)
            instance.held->values = held->values;
        if (setAside)
        {
            boost::system::error_code error;
            boost::filesystem::remove(partial, error);
            return *setAside;
        }
        return PutInPlace(instance, sender, copy, partial, path);
    }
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
    instance.held = HeldCopy{copy.GetDigestAsItCame(), copy.TakeValuesDigest(), sender, copy.GetCallingTitle(), path};
    ++instance.placements;
    return isFirst ? Placement::Placed : Placement::Replaced;
}

bool HeldCopies::CompareValues(HeldCopy& held, ArrivingCopy& copy, Sender sender)
{
    if (!copy.GetDigestAsItCame().empty() && copy.GetDigestAsItCame() == held.asItCame)
        return true;
    const std::scoped_lock decoding(sender == Sender::Stranger ? m_strangersDecoding : m_archivesDecoding);
    // The held copy is decoded beside the arriving one, where the system can start a thread for it.
    std::future<ValuesDigest> heldValues;
    if (!held.values)
        heldValues = std::async(std::launch::async | std::launch::deferred, [path = held.path.string()] {
            return CatchDecoders([&path] { return CopyDigest::DigestValuesOfFile(path); });
        });
    const std::string& values = copy.GetValuesDigest();
    if (heldValues.valid())
    {
        ValuesDigest heldDigest = heldValues.get();
        held.values = std::move(heldDigest.digest);
        m_tellDecoderLines(held.callingTitle, heldDigest.decoderLines);
    }
    return !values.empty() && *held.values == values;
}
} // namespace StoreCopies
