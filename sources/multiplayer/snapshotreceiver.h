#pragma once

#include "multiplayer/datagram.h"
#include "multiplayer/snapshot.h"
#include "statesync/worldstate.h"

#include <deque>

namespace Multiplayer
{
/// Turns a server's snapshot datagrams back into world states, and remembers the latest as bases for deltas.
class SnapshotReceiver
{
public:
    /// Takes one datagram's bytes after the slot and the number. True if `target` has become, or had been, that
    /// snapshot, so that it may be acknowledged; otherwise `target` is as it was.
    ///
    /// With `keepStrokes`, a delta keeps the whiteboard strokes of the snapshot it replaces, which nobody has drawn
    /// yet. The drawing nodes of each snapshot are added to `target`'s arrived nodes once.
    bool Receive(const UDPPacketHeader& header, uint32_t number, std::string_view piece, bool keepStrokes,
                 StateSync::WorldState& target);

    /// Drops the incomplete groups of snapshots that a later one has overtaken.
    void DropStaleGroups();

private:
    struct Group
    {
        uint32_t number;
        GroupAssembler pieces;
    };

    GroupAssembler& GetGroup(uint32_t number);
    bool Apply(uint32_t number, std::string_view payload, bool keepStrokes, StateSync::WorldState& target);
    uint32_t GetLastNumber() const { return m_history.empty() ? 0 : m_history.back().number; }

    std::deque<Group> m_groups;
    std::deque<Snapshot> m_history;  ///< In the order applied.
    StateSync::StateBuffer m_buffer; ///< That of the last snapshot applied.
};
} // namespace Multiplayer
