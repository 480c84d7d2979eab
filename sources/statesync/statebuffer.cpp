/*
 * Keeps values of many types as serialised bytes in one file, with an array of offsets that says
 * where each begins. A write encodes its value aside, then splices the bytes in and shifts the
 * sections behind them; a read decodes straight from the file. Buffers made without a value share
 * one file of defaults, so every change has to go through the splice, which first takes a copy.
 * Reading a record builds a second buffer, checks the sections that differ from the present ones,
 * and replaces the present buffer only once nothing has thrown.
 */
#include "statesync/statebuffer.h"

#include "statesync/memoryblock.h"
#include "statesync/sectiontypes.h"
#include "statesync/worldvalues.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <span>
#include <stdexcept>
#include <tuple>

namespace StateSync
{
namespace
{
// A section that shrinks leaves stale bytes at the end of the file, which keeps the record's size steady for deltas.
// More than this is not worth sending along.
constexpr size_t k_maxStaleBytes = 64 << 10;

/// The section count, the offsets and the length of the bytes.
constexpr size_t k_recordHeaderBytes = sizeof(uint64_t) * (StateBuffer::k_sectionCount + 2);

template <class Visitor>
void ForEachSection(Visitor visit)
{
    using namespace Sections;
    // This list must stay in index order, because the defaults are written in the order of the
    // visits and each offset is taken as the file grows. The assertion below checks only the
    // number of entries.
    constexpr std::tuple all{OpenedProject,
                             AttachedProject,
                             ShaderUniforms,
                             AttachedShaderUniforms,
                             FirstToolNames,
                             SecondToolNames,
                             UserGeometry,
                             CountingPoints,
                             CountingPointColorMap,
                             ArrowDecorations,
                             BoxDecorations,
                             UserNames,
                             UserAffiliations,
                             WhiteboardStrokes,
                             AngleMeasurements,
                             LengthMeasurements,
                             SurfaceTagOpacities,
                             MaskStrokes,
                             TransferFunctionColors,
                             TransferFunctionOpacity,
                             IndependentMeshTransforms,
                             PaletteHash,
                             PaletteRaster,
                             AttachedPaletteRaster,
                             AttachedPaletteHash,
                             MultiTrackingSeries,
                             UserAvatarURLs,
                             DrawingPoints,
                             Labels,
                             SelectedMesh};
    static_assert(std::tuple_size_v<decltype(all)> == StateBuffer::k_sectionCount);
    std::apply([&](auto... sections) { (visit(sections), ...); }, all);
}

// Goes by the type alone, so a new section of either type would also be held to one element for
// each user.
template <class T>
constexpr bool k_isPerUser = std::is_same_v<T, UserStrings> || std::is_same_v<T, std::vector<Records::DrawingNode>>;

template <class T>
T DefaultValue(Section<T>)
{
    if constexpr (k_isPerUser<T>)
        return T(k_userSlotCount);
    else
        return T{};
}

/// A buffer's file and where its sections begin, which lie back to back.
struct SectionLayout
{
    std::string_view data;
    std::span<const uint64_t, StateBuffer::k_sectionCount> offsets;

    std::string_view Get(size_t index) const
    {
        const std::string_view rest = data.substr(offsets[index]);
        if (index + 1 < StateBuffer::k_sectionCount)
            return rest.substr(0, offsets[index + 1] - offsets[index]);

        // The last section holds a string, whose length tells it from the stale bytes.
        uint32_t length = 0;
        if (rest.size() >= sizeof length)
            std::memcpy(&length, rest.data(), sizeof length);
        // A stored length of 5 gives 9 bytes, 4 for the length itself and 5 of text. A length that
        // claims more than there is gets cut at the end of the data.
        return rest.substr(0, sizeof length + length);
    }

    /// The sections from `first` up to `end`.
    std::string_view GetRange(size_t first, size_t end) const
    {
        return data.substr(offsets[first], offsets[end - 1] - offsets[first] + Get(end - 1).size());
    }
};

/// Which of the first `count` sections differ. Neighbours of equal sizes in both are compared at once.
std::bitset<StateBuffer::k_sectionCount> FindChangedSections(const SectionLayout& a, const SectionLayout& b,
                                                             size_t count)
{
    std::bitset<StateBuffer::k_sectionCount> changed;
    for (size_t first = 0; first < count;)
    {
        // With sizes 4, 4, 10, 4 in one and 4, 4, 12, 4 in the other, sections 0 and 1 are
        // compared as one run, section 2 counts as changed without a look at its bytes, and
        // section 3 is a run of its own.
        size_t end = first;
        while (end < count && a.Get(end).size() == b.Get(end).size())
            ++end;
        if (end == first)
            changed[first++] = true;
        else if (a.GetRange(first, end) == b.GetRange(first, end))
            first = end;
        else
            for (; first < end; ++first)
                changed[first] = a.Get(first) != b.Get(first);
    }
    return changed;
}

constexpr const char* k_newerVersion = "Cannot read this WorldState, which is from a newer version of Tevoran";

/// The rest of a record of `count` sections, whose count has been read, so that whatever follows it is read in step.
void PassOverSections(ZRSerialisation::Serialiser& s, uint64_t count)
{
    // The count comes from the record, so it is held against the bytes that are left before it is
    // multiplied into a position.
    s.RequireRemaining(count, sizeof(uint64_t));
    s.m_file.Seek(s.m_file.Tell() + count * sizeof(uint64_t));
    uint64_t length = 0;
    s(length);
    std::string storage;
    TakeBytes(s, length, storage);
}

template <class T>
void CheckSection(const StateBuffer& buffer, Section<T> section)
{
    // Decoding is itself the check, as damaged bytes throw. An empty section leaves the value at
    // T{}, which passes here unless the type is per user.
    const T value = buffer.GetSlot(section);
    if constexpr (k_isPerUser<T>)
        if (value.size() != k_userSlotCount)
            throw std::runtime_error("A section of the world state does not have one element for each user");
}
} // namespace

/// Every section at its default, encoded once: the state of each key frame of a movie starts from this.
const StateBuffer& StateBuffer::GetDefaults()
{
    static const StateBuffer s_defaults = [] {
        // Uses the private constructor, since the default one would call GetDefaults again while
        // its static is still being initialised.
        StateBuffer defaults(Offsets{}, {});
        ForEachSection([&](auto section) {
            defaults.m_offsets[section.index] = defaults.m_data.Tell();
            ZRSerialisation::Write(defaults.m_data, DefaultValue(section));
        });
        return defaults;
    }();
    return s_defaults;
}

// Every buffer made without a value shares the defaults' bytes, until its first change takes a copy of them.
StateBuffer::StateBuffer() : m_offsets(GetDefaults().m_offsets), m_data(GetDefaults().m_data) {}

// Copies the whole file, stale bytes included, so the offsets hold for the copy and its record is
// equally long.
StateBuffer::StateBuffer(const StateBuffer& other) : StateBuffer(other.m_offsets, other.m_data.GetView())
{
    m_recordLimit = other.m_recordLimit;
}

StateBuffer::StateBuffer(const Offsets& offsets, std::string_view bytes)
    : m_offsets(offsets), m_data(CopyToMemoryFile(bytes))
{
}

template <class T>
void StateBuffer::SetSlot(Section<T> section, const std::type_identity_t<T>& value)
{
    const ZR::FileHandle bytes = ZR::FileHandle::CreateInMemory();
    ZRSerialisation::Write(bytes, value);
    SetSectionBytes(section.index, bytes.GetView());
}

template <class T>
bool StateBuffer::ReadSlot(Section<T> section, T& value) const
{
    const std::string_view bytes = GetSectionBytes(section.index);
    if (!bytes.empty())
        ZRSerialisation::Read(ZR::FileHandle::ViewOf(bytes), value);
    return !bytes.empty();
}

std::string_view StateBuffer::GetSectionBytes(size_t index) const
{
    if (index >= k_sectionCount)
        throw std::out_of_range("No such section of the world state");
    return SectionLayout{m_data.GetView(), m_offsets}.Get(index);
}

// Take a section of 20 bytes at offset 100 with 50 bytes behind it, replaced by 26 bytes: oldEnd
// is 120, newEnd 126, usedSize 176, and the later offsets grow by 6. The new bytes must not lie in
// this buffer, whose contents move before they are copied in.
void StateBuffer::SetSectionBytes(size_t index, std::string_view bytes)
{
    const size_t oldSize = GetSectionBytes(index).size();
    const size_t oldEnd = m_offsets[index] + oldSize;
    const size_t tailSize = m_offsets.back() + GetSectionBytes(k_sectionCount - 1).size() - oldEnd;
    const size_t newEnd = m_offsets[index] + bytes.size();
    const size_t usedSize = newEnd + tailSize;
    // Only growth of the file is held to the limit, since a change that fits leaves the record no
    // longer than it was. The test precedes every change, so a throw leaves the buffer intact.
    if (usedSize > m_data.GetSize() && k_recordHeaderBytes + usedSize > m_recordLimit)
        throw LimitExceeded("The world state would grow beyond its limit");

    // Without this copy, the change would show in every buffer that still shares the defaults.
    if (m_data.GetFile() == GetDefaults().m_data.GetFile())
        m_data = CopyToMemoryFile(m_data.GetView());

    if (usedSize > m_data.GetSize())
    {
        // Writing the last byte extends the file to its new size. The pointers below are fetched
        // afterwards, as growing may move the memory.
        m_data.Seek(usedSize - 1);
        if (!m_data.WriteByte(0))
            throw std::bad_alloc();
    }
    // The tail has to move first, or a longer section would overwrite its beginning.
    if (newEnd != oldEnd)
        std::memmove(m_data.GetPointer() + newEnd, m_data.GetPointer() + oldEnd, tailSize);
    std::ranges::copy(bytes, m_data.GetPointer() + m_offsets[index]);
    // When a section shrinks, the unsigned difference wraps around and the addition wraps it back:
    // going from 20 bytes to 14 takes 6 off each later offset.
    for (size_t later = index + 1; later < k_sectionCount; ++later)
        m_offsets[later] += newEnd - oldEnd;

    if (m_data.GetSize() - usedSize > k_maxStaleBytes)
        m_data = CopyToMemoryFile(m_data.GetView().substr(0, usedSize));
}

void StateBuffer::Serialise(ZRSerialisation::Serialiser& s, NewerRecord newer)
{
    if (s.m_isReading)
        return ReadRecord(s, newer);

    s.WriteUInt64(k_sectionCount);
    s(m_offsets);
    s.WriteUInt64(m_data.GetSize());
    s.WriteBytes(m_data.GetPointerConst(), m_data.GetSize());
}

size_t StateBuffer::GetRecordBytes() const { return k_recordHeaderBytes + m_data.GetSize(); }

void StateBuffer::ReadRecord(ZRSerialisation::Serialiser& s, NewerRecord newer)
{
    uint64_t count = 0;
    s(count);
    if (count > k_sectionCount)
    {
        if (newer == NewerRecord::Refuse)
            throw std::runtime_error(k_newerVersion);
        QZERROR("%s", k_newerVersion);
        PassOverSections(s, count);
        return;
    }

    Offsets offsets;
    s.ReadBytes(offsets.data(), count * sizeof(uint64_t));
    uint64_t length = 0;
    s(length);
    // Sections that an older record lacks begin at its end and are therefore empty: with a count
    // of 28 and a length of 900, offsets 28 and 29 both become 900, and section 27 runs up to
    // there.
    std::fill(offsets.begin() + count, offsets.end(), length);
    // SectionLayout relies on both conditions: sorted offsets keep its subtraction from wrapping,
    // and an offset beyond the data would make substr throw.
    if (!std::ranges::is_sorted(offsets) || offsets.back() > length)
        throw std::runtime_error("The sections of the world state are out of order");

    std::string storage;
    StateBuffer candidate(offsets, TakeBytes(s, length, storage));
    // Only what differs from the buffer as it is needs checking.
    const std::bitset<k_sectionCount> changed =
        FindChangedSections({candidate.m_data.GetView(), offsets}, {m_data.GetView(), m_offsets}, count);
    // Sections beyond the count are never marked as changed, so they reach the second branch and
    // get their defaults. Those that match the present buffer are left as they are.
    ForEachSection([&](auto section) {
        if (changed[section.index])
            CheckSection(candidate, section);
        else if (section.index >= count)
            candidate.SetSlot(section, DefaultValue(section));
    });
    // Set only now, so that filling in defaults is not held to the limit. The assignment then
    // shares the candidate's file, which works because the candidate is not changed again.
    candidate.m_recordLimit = m_recordLimit;
    *this = candidate;
}

// The templates are defined here and not in the header, so each section type needs a line below,
// or its users elsewhere fail to link. The macro is variadic because the comma in a type such as
// std::map<int, int> would otherwise split it into two arguments.
#define INSTANTIATE_SECTION(...)                                                                                       \
    template void StateBuffer::SetSlot(Section<__VA_ARGS__>, const std::type_identity_t<__VA_ARGS__>&);                \
    template bool StateBuffer::ReadSlot(Section<__VA_ARGS__>, __VA_ARGS__&) const

INSTANTIATE_SECTION(Raster);
INSTANTIATE_SECTION(std::string);
INSTANTIATE_SECTION(UserStrings);
INSTANTIATE_SECTION(std::map<int, int>);
INSTANTIATE_SECTION(std::map<int, Records::OnionPointSeries>);
INSTANTIATE_SECTION(std::map<std::string, float>);
INSTANTIATE_SECTION(std::map<std::string, glm::mat4>);
INSTANTIATE_SECTION(std::vector<MaskStroke>);
INSTANTIATE_SECTION(std::vector<Records::AngleAnchor>);
INSTANTIATE_SECTION(std::vector<Records::Arrow>);
INSTANTIATE_SECTION(std::vector<Records::Box>);
INSTANTIATE_SECTION(std::vector<Records::ColorPoint>);
INSTANTIATE_SECTION(std::vector<Records::DrawingNode>);
INSTANTIATE_SECTION(std::vector<Records::PlacedLabelInfo>);
INSTANTIATE_SECTION(std::vector<std::pair<float, float>>);
INSTANTIATE_SECTION(std::vector<std::pair<float, glm::vec3>>);
INSTANTIATE_SECTION(std::vector<std::vector<Records::Anchor>>);
INSTANTIATE_SECTION(std::vector<WhiteboardStroke>);
} // namespace StateSync
