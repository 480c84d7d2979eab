/*
 * Keeps vertices and components findable from each other: a slot gives a vertex its component and
 * its place in the member list, and the list gives the members in order. Detach only marks an
 * entry dead, so the places of the others stay valid until Compact rewrites the list and its slots
 * together.
 */
#include "foundation/swcmanager/skeleton/components.h"

int64_t SWCComponents::Of(int64_t id) const
{
    const auto slot = m_slots.find(id);
    return slot == m_slots.end() ? 0 : slot->second.first;
}

void SWCComponents::Assign(int64_t id, int64_t component)
{
    Detach(id);
    MemberList& members = m_members[component];
    // The place is the list's size before the vertex is added, so this must precede the push.
    m_slots[id] = {component, members.ids.size()};
    members.ids.push_back(id);
    members.isLive.push_back(true);
    ++members.liveCount;
}

void SWCComponents::Detach(int64_t id)
{
    const auto slot = m_slots.find(id);
    if (slot == m_slots.end())
        return;

    // Copied out, since the erase below destroys the slot.
    const auto [component, index] = slot->second;
    m_slots.erase(slot);
    MemberList& members = m_members[component];
    members.isLive[index] = false;
    --members.liveCount;
    // Dead entries never outnumber live ones for long, so walking a list stays linear in its members.
    if (members.ids.size() > 2 * members.liveCount + 16)
        Compact(component, members);
}

// Order is kept. With 10 live members, a list of 36 entries stays and one of 37 is rewritten.
void SWCComponents::Compact(int64_t component, MemberList& members)
{
    MemberList compacted;
    for (size_t i = 0; i < members.ids.size(); ++i)
    {
        if (!members.isLive[i])
            continue;
        m_slots[members.ids[i]] = {component, compacted.ids.size()};
        compacted.ids.push_back(members.ids[i]);
        compacted.isLive.push_back(true);
    }
    compacted.liveCount = compacted.ids.size();
    members = std::move(compacted);
}

void SWCComponents::Clear()
{
    m_counter = 0;
    m_members.clear();
    m_slots.clear();
}

std::vector<int64_t> SWCComponents::Members(int64_t component) const
{
    std::vector<int64_t> ids;
    const auto found = m_members.find(component);
    if (found == m_members.end())
        return ids;
    ids.reserve(found->second.liveCount);
    for (size_t i = 0; i < found->second.ids.size(); ++i)
        if (found->second.isLive[i])
            ids.push_back(found->second.ids[i]);
    return ids;
}

size_t SWCComponents::Size(int64_t component) const
{
    const auto found = m_members.find(component);
    return found == m_members.end() ? 0 : found->second.liveCount;
}

std::vector<int64_t> SWCComponents::NonEmpty() const
{
    std::vector<int64_t> ids;
    // The map is ordered by id, which gives the increasing order; 0 stands for no component and is
    // left out.
    for (const auto& [component, members] : m_members)
        if (component != 0 && members.liveCount > 0)
            ids.push_back(component);
    return ids;
}
