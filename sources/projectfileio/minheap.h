#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

/// Ids ordered by keys that their owner keeps, such as nodes by the time of their last use. Thread-safe, except that
/// the keys are not guarded.
class MinHeap
{
public:
    /// The key of an id is `(*values)[id]`. The vector is borrowed.
    explicit MinHeap(const std::vector<uint64_t>* values = nullptr) : m_values(values) {}
    void SetValues(const std::vector<uint64_t>* values);

    /// An id without a key fails an assertion and is left out.
    void Insert(uint64_t id);

    /// The id with the smallest key, if there is any.
    std::optional<uint64_t> Top() const;
    std::optional<uint64_t> Pop();

    /// Restores the order after keys have changed.
    void Rebuild();

    void RemoveIf(const std::function<bool(uint64_t)>& shouldRemove);
    void Clear();
    size_t GetSize() const;

private:
    bool IsLess(size_t slot, size_t other) const { return (*m_values)[m_heap[slot]] < (*m_values)[m_heap[other]]; }
    void SiftUp(size_t slot);
    void SiftDown(size_t slot);
    void Heapify();

    std::vector<uint64_t> m_heap;
    const std::vector<uint64_t>* m_values;
    mutable std::mutex m_mutex;
};
