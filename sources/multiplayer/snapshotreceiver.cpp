/*
 * Rebuilds the server's world state from snapshot datagrams. Pieces of a split snapshot wait in a
 * group under its number until they can be joined; then the payload is parsed, decoded against a
 * base from the history and written to the target. Whatever can be rejected is rejected before the
 * target is touched, and a snapshot enters the history only once applied, so a later delta can
 * build on it.
 */
#include "multiplayer/snapshotreceiver.h"

#include "foundation/records/drawingnode.h"
#include "foundation/records/whiteboardstroke.h"

#include <algorithm>
#include <cstring>
#include <ranges>

using namespace StateSync;

namespace Multiplayer
{
namespace
{
bool TryRead(std::string_view record, StateBuffer& buffer)
try
{
    ZRSerialisation::Read(ZR::FileHandle::ViewOf(record), buffer);
    return true;
}
catch (const std::exception&)
{
    return false;
}

void AppendStrokes(StateBuffer& buffer, const std::vector<WhiteboardStroke>& strokes)
{
    auto all = buffer.GetSlot(Sections::WhiteboardStrokes);
    all.insert(all.end(), strokes.begin(), strokes.end());
    buffer.SetSlot(Sections::WhiteboardStrokes, all);
}

void AppendDrawingNodes(const StateBuffer& buffer, std::vector<ArrivedDrawingNode>& arrived)
{
    const std::vector<Records::DrawingNode> nodes = buffer.GetSlot(Sections::DrawingPoints);
    // The position in the list is the user's slot, so the empty nodes are skipped here and not
    // removed beforehand.
    for (uint32_t slot = 0; slot < std::min<size_t>(nodes.size(), k_userSlotCount); ++slot)
        if (nodes[slot].command != Records::NodeCommand::None)
            arrived.push_back({slot, nodes[slot]});
}
} // namespace

bool SnapshotReceiver::Receive(const UDPPacketHeader& header, uint32_t number, std::string_view piece, bool keepStrokes,
                               WorldState& target)
{
    if (header.groupSize <= 1)
        return Apply(number, piece, keepStrokes, target);

    const auto joined = GetGroup(number).Add(header, piece);
    return joined && Apply(number, *joined, keepStrokes, target);
}

void SnapshotReceiver::DropStaleGroups()
{
    std::erase_if(m_groups, [last = GetLastNumber()](const Group& group) { return group.number < last; });
}

GroupAssembler& SnapshotReceiver::GetGroup(uint32_t number)
{
    if (const auto group = std::ranges::find(m_groups, number, &Group::number); group != m_groups.end())
        return group->pieces;

    // When the limit is reached, the group that was opened first gives way, complete or not.
    if (m_groups.size() == k_ackWindow)
        m_groups.pop_front();
    return m_groups.emplace_back(number).pieces;
}

bool SnapshotReceiver::Apply(uint32_t number, std::string_view payload, bool keepStrokes, WorldState& target)
{
    const auto parts = SnapshotParts::Parse(payload);
    if (!parts)
        return false;

    const bool isDelta = parts->baseNumber != 0;
    // A repeated delta is reported as applied, so it can be acknowledged again, but its strokes
    // are not added a second time.
    if (isDelta && !m_history.empty() && number == GetLastNumber())
        return true;

    // A whole snapshot may be applied again under the same number and then stands in the history
    // twice; the search from the back finds the latest.
    const auto newestFirst = std::views::reverse(m_history);
    const auto base = std::ranges::find(newestFirst, parts->baseNumber, &Snapshot::number);
    if (isDelta && base == newestFirst.end())
        return false;

    // An empty history needs its own test because GetLastNumber returns 0 for it, which is also a
    // possible snapshot number.
    const bool isNew = m_history.empty() || number != GetLastNumber();
    // Must be copied out before TryRead replaces the contents of m_buffer.
    const auto earlierStrokes = m_buffer.GetSlot(Sections::WhiteboardStrokes);
    auto snapshot = parts->Decode(number, isDelta ? &*base : nullptr);
    if (!snapshot || !TryRead(snapshot->record, m_buffer))
        return false;

    std::memcpy(target.m_values.GetPointer(), snapshot->image.data(), sizeof(WorldValues));
    target.Values().Sanitise();
    // The target gets its own copy, so the strokes appended below do not enter m_buffer and are
    // not carried over again with the next snapshot.
    target.m_buffer = StateBuffer(m_buffer);
    if (isDelta && keepStrokes && !earlierStrokes.empty())
        AppendStrokes(target.m_buffer, earlierStrokes);
    if (isNew)
        AppendDrawingNodes(m_buffer, target.m_arrivedDrawingNodes);
    target.m_isDirty = true;

    m_history.push_back(std::move(*snapshot));
    if (m_history.size() > k_ackWindow + 1)
        m_history.pop_front();
    return true;
}
} // namespace Multiplayer
