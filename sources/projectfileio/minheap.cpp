/*
 * Keeps a binary heap of ids in one vector: the children of slot s are at 2s+1 and 2s+2, and the
 * smallest key is in front. The keys belong to the owner, so changing them leaves the order stale
 * until Rebuild. Public methods take the lock, and the private ones count on it being held.
 */
#include "projectfileio/minheap.h"

#include "zrframework/zrassert.h"

// The ids are not reordered here, so a heap that is not empty needs a Rebuild afterwards.
void MinHeap::SetValues(const std::vector<uint64_t>* values)
{
    const std::lock_guard lock(m_mutex);
    m_values = values;
}

void MinHeap::Insert(uint64_t id)
{
    const std::lock_guard lock(m_mutex);
    const bool hasKey = m_values && id < m_values->size();
    QZASSERT(hasKey, "Invalid position");
    if (!hasKey)
        return;
    m_heap.push_back(id);
    SiftUp(m_heap.size() - 1);
}

std::optional<uint64_t> MinHeap::Top() const
{
    const std::lock_guard lock(m_mutex);
    return m_heap.empty() ? std::nullopt : std::optional(m_heap.front());
}

std::optional<uint64_t> MinHeap::Pop()
{
    const std::lock_guard lock(m_mutex);
    if (m_heap.empty())
        return std::nullopt;
    const uint64_t top = m_heap.front();
    // With a single id this assigns it to itself, and SiftDown then finds the heap empty and
    // returns.
    m_heap.front() = m_heap.back();
    m_heap.pop_back();
    SiftDown(0);
    return top;
}

void MinHeap::Rebuild()
{
    const std::lock_guard lock(m_mutex);
    Heapify();
}

void MinHeap::RemoveIf(const std::function<bool(uint64_t)>& shouldRemove)
{
    const std::lock_guard lock(m_mutex);
    // The predicate runs under the lock, so it must not call back into this heap. Removal shifts
    // the remaining ids, hence the full Heapify.
    std::erase_if(m_heap, shouldRemove);
    Heapify();
}

void MinHeap::Clear()
{
    const std::lock_guard lock(m_mutex);
    m_heap.clear();
}

size_t MinHeap::GetSize() const
{
    const std::lock_guard lock(m_mutex);
    return m_heap.size();
}

void MinHeap::SiftUp(size_t slot)
{
    for (; slot > 0 && IsLess(slot, (slot - 1) / 2); slot = (slot - 1) / 2)
        std::swap(m_heap[slot], m_heap[(slot - 1) / 2]);
}

void MinHeap::SiftDown(size_t slot)
{
    for (size_t smallest = slot;; slot = smallest)
    {
        // The smaller child has to move up, since the larger one would end up above its sibling.
        for (const size_t child : {2 * slot + 1, 2 * slot + 2})
        {
            if (child < m_heap.size() && IsLess(child, smallest))
                smallest = child;
        }
        if (smallest == slot)
            return;
        std::swap(m_heap[slot], m_heap[smallest]);
    }
}

void MinHeap::Heapify()
{
    // Starts at the last slot that has a child and works up to the root: with 5 ids, slots 1 and
    // 0.
    for (size_t slot = m_heap.size() / 2; slot-- > 0;)
        SiftDown(slot);
}
