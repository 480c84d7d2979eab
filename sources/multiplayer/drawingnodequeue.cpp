/*
 * Keeps a queue of drawing nodes for each user slot between the entries that write them and the
 * snapshots that carry them. Collect takes nodes out of the DrawingPoints section and Release puts
 * one per slot back into the same section. A released node that is still there at the next Collect
 * would be queued again.
 */
#include "multiplayer/drawingnodequeue.h"

#include "statesync/statebuffer.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <utility>
#include <vector>

using StateSync::k_userSlotCount;
using StateSync::Sections::DrawingPoints;

namespace Multiplayer
{
void DrawingNodeQueue::Collect(StateSync::StateBuffer& buffer)
{
    std::vector<Records::DrawingNode> nodes = buffer.GetSlot(DrawingPoints);
    bool hasTaken = false;
    for (size_t slot = 0; slot < std::min<size_t>(nodes.size(), k_userSlotCount); ++slot)
    {
        Records::DrawingNode& node = nodes[slot];
        if (node.command == Records::NodeCommand::None)
            continue;

        std::deque<Records::DrawingNode>& pending = m_pending[slot];
        if (pending.size() == k_maxNodesPerUser)
        {
            if (!(m_overflowingSlots >> slot & 1))
                QZWARNING("S: Slot %zu draws faster than the session can share; its oldest nodes are dropped", slot);
            // Each slot has one bit, so slot numbers must stay below 32.
            m_overflowingSlots |= 1u << slot;
            pending.pop_front();
        }
        // The default node left behind keeps the next Collect from taking this one twice.
        pending.push_back(std::exchange(node, {}));
        hasTaken = true;
    }
    if (hasTaken)
        buffer.SetSlot(DrawingPoints, nodes);
}

void DrawingNodeQueue::Release(StateSync::StateBuffer& buffer)
{
    std::vector<Records::DrawingNode> nodes(k_userSlotCount);
    bool hasAny = false;
    for (uint32_t slot = 0; slot < k_userSlotCount; ++slot)
    {
        std::deque<Records::DrawingNode>& pending = m_pending[slot];
        if (pending.empty())
        {
            // Only an empty queue rearms the warning, so a long backlog is reported once.
            m_overflowingSlots &= ~(1u << slot);
            continue;
        }

        nodes[slot] = pending.front();
        pending.pop_front();
        hasAny = true;
    }
    // With nothing pending, the section is left untouched.
    if (hasAny)
        buffer.SetSlot(DrawingPoints, nodes);
}
} // namespace Multiplayer
