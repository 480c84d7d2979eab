#pragma once

#include "foundation/records/drawingnode.h"
#include "statesync/worldvalues.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace StateSync
{
class StateBuffer;
}

namespace Multiplayer
{
/// The drawing nodes that users have sent and that no snapshot has carried yet, for the server's thread.
///
/// A snapshot carries one node per user slot, and a user who draws fast makes several between two ticks. The server
/// hands them out one per tick, in the order they came, so the wire form stays as it is.
class DrawingNodeQueue
{
public:
    /// About a minute of nodes at the tick rate. Beyond that a user's oldest nodes are dropped.
    static constexpr size_t k_maxNodesPerUser = 3000;

    /// Moves the node that an entry has just written into the DrawingPoints section to the end of its slot's queue,
    /// and empties the section again.
    void Collect(StateSync::StateBuffer& buffer);
    /// Writes each slot's oldest node into the DrawingPoints section, for the next snapshot; None where there is none.
    void Release(StateSync::StateBuffer& buffer);

    void Forget(uint32_t slot) { m_pending.at(slot).clear(); }
    void Clear() { *this = {}; }
    size_t GetPendingCount(uint32_t slot) const { return m_pending.at(slot).size(); }

private:
    std::array<std::deque<Records::DrawingNode>, StateSync::k_userSlotCount> m_pending;
    uint32_t m_overflowingSlots = 0; ///< Warned of once, until the queue has run dry.
};
} // namespace Multiplayer
