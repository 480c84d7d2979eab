/*
 * Builds the tree from the top down, parting the items at the median of their box centres along
 * the longest axis until at most eight share a leaf. Each call appends its own node before those
 * of its children, which gives the depth-first order that a search walks.
 */
#include "zrframework/zrcollision/zraabbtree.h"

#include <algorithm>

namespace ZR
{
namespace
{
constexpr size_t k_mostItemsInLeaf = 8;

AABBTree::Box Enclose(std::span<const AABBTree::Item> items)
{
    AABBTree::Box box = items.front().box;
    for (const AABBTree::Item& item : items)
        box = {glm::min(box.min, item.box.min), glm::max(box.max, item.box.max)};
    return box;
}

int GetLongestAxis(const AABBTree::Box& box)
{
    const glm::vec3 size = box.max - box.min;
    return size.x >= std::max(size.y, size.z) ? 0 : size.y >= size.z ? 1 : 2;
}
} // namespace

AABBTree::AABBTree(std::vector<Item> items)
{
    m_ids.reserve(items.size());
    AddBranch(items);
    m_nodes.shrink_to_fit();
}

void AABBTree::AddBranch(std::span<Item> items)
{
    // An index rather than a reference, because the recursive calls grow `m_nodes` and may move
    // its elements.
    const size_t index = m_nodes.size();
    m_nodes.push_back({Enclose(items)});

    if (items.size() <= k_mostItemsInLeaf)
    {
        m_nodes[index].firstItem = uint32_t(m_ids.size());
        m_nodes[index].itemCount = uint32_t(items.size());
        for (const Item& item : items)
            m_ids.push_back(item.id);
    }
    else
    {
        const int axis = GetLongestAxis(m_nodes[index].box);
        const size_t half = items.size() / 2;
        // The key is twice the centre, which sorts the same. Nine items part into 4 and 5, so
        // neither half is empty.
        std::ranges::nth_element(items, items.begin() + half, {},
                                 [axis](const Item& item) { return item.box.min[axis] + item.box.max[axis]; });
        AddBranch(items.first(half));
        AddBranch(items.subspan(half));
    }
    // Known only once the whole subtree has been appended.
    m_nodes[index].end = uint32_t(m_nodes.size());
}
} // namespace ZR
