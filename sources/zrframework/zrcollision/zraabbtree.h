#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace ZR
{
/// A balanced hierarchy of axis-aligned boxes over numbered items. It never changes, so any thread may search it.
class AABBTree
{
public:
    struct Box
    {
        glm::vec3 min;
        glm::vec3 max;
    };

    struct Item
    {
        Box box;
        uint32_t id;
    };

    /// There must be at least one item, and every box must be finite.
    explicit AABBTree(std::vector<Item> items);

    const Box& GetBounds() const { return m_nodes.front().box; }

    /// Calls `isWanted(id)` for the items in every branch whose box `mayHold` accepts. Stops at the first that is, and
    /// tells whether there was one.
    template <class BoxTest, class ItemTest>
    bool Search(BoxTest mayHold, ItemTest isWanted) const
    {
        for (size_t next = 0; next < m_nodes.size();)
        {
            const Node& node = m_nodes[next++];
            if (!mayHold(node.box))
            {
                next = node.end;
                continue;
            }
            for (uint32_t i = 0; i < node.itemCount; ++i)
                if (isWanted(m_ids[node.firstItem + i]))
                    return true;
        }
        return false;
    }

private:
    /// Nodes lie in depth-first order, so a search needs no stack: it steps into a branch or jumps to its end.
    struct Node
    {
        Box box;
        uint32_t end = 0;
        uint32_t firstItem = 0;
        uint32_t itemCount = 0; ///< 0 except in leaves.
    };

    void AddBranch(std::span<Item> items);

    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_ids;
};
} // namespace ZR
