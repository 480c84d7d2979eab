/*
 * Applies serialised state entries to a world state. Each entry starts with a type number, which
 * selects a processor from one table built on first use out of `DescribeEntryTypes`; that
 * processor then reads the payload from the same stream. Passing a null world state makes it
 * consume the payload without a target, which is how diverted or refused entries are stepped over.
 * The client path adds checks on the sender before it hands over to the same code.
 */
#include "statesync/stateprocessorregister.h"

#include "statesync/entrytypes.h"
#include "statesync/worldstate.h"
#include "zrframework/sha256.h"
#include "zrframework/zrserialisation.h"

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

using StateSync::EntryPayload;
using StateSync::EntryType;
using StateSync::WorldState;
using ZRSerialisation::Serialiser;

namespace
{
// Part of the hash, so that peers whose payloads differ under the same names stay apart.
constexpr char k_payloadRevision[] = "11";

// One adapter for both kinds of entry: `Kind` is the interface that `IsGlobalState` is asked of,
// while the payload's `apply` does the work.
template <class Kind>
class Processor final : public Kind
{
public:
    explicit Processor(EntryPayload payload) : m_payload(std::move(payload)) {}

    void UpdateState(WorldState* worldState, ZR::FileHandle packet) override
    {
        Serialiser reader(std::move(packet), Serialiser::Reading);
        m_payload.apply(worldState, reader);
    }

private:
    EntryPayload m_payload;
};

struct Registration
{
    std::unique_ptr<IStateProcessor> processor;
    bool carriesSlot = false;
    size_t payloadBytes = 0;
    StateSync::Publishing publishing;
    std::optional<StateSync::ValueField> userMask;
};

struct Registry
{
    Registry()
    {
        std::string names;
        // The names are joined in the order of the descriptions, so reordering entries changes the
        // hash just as renaming one does.
        for (const EntryType& entry : StateSync::DescribeEntryTypes())
        {
            Registration& registration = m_processors[entry.type];
            if (entry.scope == EntryType::Global)
                registration.processor = std::make_unique<Processor<IStateProcessorGlobal>>(entry.payload);
            else
                registration.processor = std::make_unique<Processor<IStateProcessorUser>>(entry.payload);
            registration.carriesSlot = entry.payload.startsWithSlot;
            registration.payloadBytes = entry.payload.fixedBytes;
            registration.publishing = entry.publishing;
            registration.userMask = entry.payload.userMask;
            names += entry.name;
        }
        m_hash = sha256(names + k_payloadRevision);
    }

    std::map<uint32_t, Registration> m_processors;
    std::string m_hash;
};

/// Never destroyed: a server's thread may still be running when the process exits.
const Registry& GetRegistry()
{
    // Initialising a function's static is thread-safe, so concurrent first callers get the same
    // finished table.
    static const Registry* registry = new Registry;
    return *registry;
}

const Registration* FindRegistration(uint32_t type)
{
    const auto& processors = GetRegistry().m_processors;
    const auto it = processors.find(type);
    return it == processors.end() ? nullptr : &it->second;
}

// Leaves the stream just behind the type number, where the payload begins. Callers therefore call
// this before they move the stream on.
const Registration& ReadEntryType(const ZR::FileHandle& stream)
{
    uint32_t type = 0;
    ZRSerialisation::Read(stream, type);
    if (const Registration* registration = FindRegistration(type))
        return *registration;
    throw std::runtime_error("Unknown state processor type");
}

// Goes back over the four bytes it read, because the processor expects to read the slot itself.
uint32_t PeekSlot(const ZR::FileHandle& stream)
{
    uint32_t slot = 0;
    ZRSerialisation::Read(stream, slot);
    stream.Seek(stream.Tell() - sizeof slot);
    return slot;
}

void Apply(IStateProcessor& processor, WorldState* worldState, ZR::FileHandle stream)
{
    processor.UpdateState(worldState, std::move(stream));
    // Reached only if the processor did not throw, so a failed entry does not set the flag.
    if (worldState)
        worldState->m_isDirty = true;
}

uint32_t GetMask(WorldState& worldState, StateSync::ValueField field)
{
    uint32_t mask;
    // Copied bytewise, since a mask in the packed `WorldValues` may be unaligned. The field must
    // be four bytes wide.
    std::memcpy(&mask, field.In(worldState.Values()), sizeof mask);
    return mask;
}

/// Applies an entry whose payload is a mask of one bit per user, of which only the sender's bit is taken.
void ApplySendersBit(IStateProcessor& processor, WorldState& worldState, ZR::FileHandle stream,
                     StateSync::ValueField field, uint32_t senderSlot)
{
    // A shift by 32 or more would be undefined; a sender beyond the slots gets no bit, and the old
    // mask stays whole.
    const uint32_t own = senderSlot < StateSync::k_userSlotCount ? 1u << senderSlot : 0;
    // Must be taken before `Apply`, which overwrites the field with the mask that was sent.
    const uint32_t before = GetMask(worldState, field);
    Apply(processor, &worldState, std::move(stream));
    // With sender slot 2, `own` is 0100; if the mask was 0011 and 1100 arrives, the result is
    // 0111: bit 2 is taken, bit 3 is dropped.
    const uint32_t mask = (before & ~own) | (GetMask(worldState, field) & own);
    std::memcpy(field.In(worldState.Values()), &mask, sizeof mask);
}
} // namespace

// Builds the table up front; otherwise the first static call that needs it does so.
StateProcessorRegister::StateProcessorRegister() { GetRegistry(); }

void StateProcessorRegister::ProcessState(WorldState* worldState, ZR::FileHandle stream, bool divertGlobal)
{
    IStateProcessor& processor = *ReadEntryType(stream).processor;
    Apply(processor, divertGlobal && processor.IsGlobalState() ? nullptr : worldState, std::move(stream));
}

void StateProcessorRegister::ProcessClientState(WorldState* worldState, ZR::FileHandle stream, uint32_t senderSlot)
{
    // Slot 0 is foreign to nobody: for sender 3, slots 0 and 3 pass and 5 does not.
    const auto isForeign = [senderSlot](uint32_t slot) { return slot != 0 && slot != senderSlot; };

    const Registration& entry = ReadEntryType(stream);
    IStateProcessor& processor = *entry.processor;
    // Judged by the presenter before this entry takes effect. `worldState` must not be null here,
    // unlike in `ProcessState`.
    const bool refused = (processor.IsGlobalState() && isForeign(worldState->Values().GetPresenter())) ||
                         (entry.carriesSlot && isForeign(PeekSlot(stream)));
    if (entry.userMask && !refused)
        return ApplySendersBit(processor, *worldState, std::move(stream), *entry.userMask, senderSlot);
    // A refused entry, mask or not, still has its payload read, so that the stream ends up at the
    // next entry.
    Apply(processor, refused ? nullptr : worldState, std::move(stream));
}

std::string StateProcessorRegister::GetProcessorHash() { return GetRegistry().m_hash; }

// The table keeps ownership; the pointer stays valid until the process ends.
IStateProcessor* StateProcessorRegister::Find(uint32_t type)
{
    const Registration* registration = FindRegistration(type);
    return registration ? registration->processor.get() : nullptr;
}

bool StateProcessorRegister::CarriesSlot(uint32_t type)
{
    const Registration* registration = FindRegistration(type);
    return registration && registration->carriesSlot;
}

const StateSync::Publishing& StateProcessorRegister::GetPublishing(uint32_t type)
{
    if (const Registration* registration = FindRegistration(type))
        return registration->publishing;
    throw std::out_of_range("Unknown state processor type");
}

size_t StateProcessorRegister::GetPayloadBytes(uint32_t type)
{
    const Registration* registration = FindRegistration(type);
    return registration ? registration->payloadBytes : 0;
}
