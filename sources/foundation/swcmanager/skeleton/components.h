#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

/// The connected components of a skeleton: a positive id for each vertex that belongs to one, and the members of each
/// in the order they joined. A vertex is a member of at most one component, and moving it costs O(1), so that
/// repainting a component is linear in its size. An emptied component keeps its id.
class SWCComponents
{
public:
    /// 0 for a vertex in no component.
    int64_t Of(int64_t id) const;
    /// Moves the vertex to the end of the component's members.
    void Assign(int64_t id, int64_t component);
    /// Takes the vertex out of its component.
    void Detach(int64_t id);

    int64_t NewComponent() { return ++m_counter; }
    int64_t GetCounter() const { return m_counter; }
    void Clear();

    std::vector<int64_t> Members(int64_t component) const;
    size_t Size(int64_t component) const;
    /// The ids of the components with members, in increasing order.
    std::vector<int64_t> NonEmpty() const;

private:
    struct MemberList
    {
        std::vector<int64_t> ids;
        std::vector<bool> isLive;
        size_t liveCount = 0;
    };

    void Compact(int64_t component, MemberList& members);

    int64_t m_counter = 0;
    std::map<int64_t, MemberList> m_members;
    /// The component of each member and its place in that component's list.
    std::unordered_map<int64_t, std::pair<int64_t, size_t>> m_slots;
};
