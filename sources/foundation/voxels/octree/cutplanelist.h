#pragma once

#include "foundation/voxels/raycasting/volumebox.h"
#include "foundation/voxels/raycasting/volumeclipping.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <span>
#include <vector>

/// The slots for a volume's cut planes, and which is selected. Frame thread only, but for `GetAll`.
class CutPlaneList
{
public:
    static constexpr int k_slotCount = VolumeClipping::k_maxCutPlanes;

    int GetCount() const { return m_count; }
    int GetSelected() const { return m_selected; }
    /// Slots that were skipped hold zeros, which cut nothing.
    std::span<const glm::vec4> GetUsed() const { return std::span(m_slots).first(m_count); }

    std::vector<glm::vec4> GetAll() const
    {
        const std::lock_guard lock(m_mutex);
        return {m_slots.begin(), m_slots.end()};
    }

    bool CutsAway(const VolumeBox& box) const
    {
        return std::ranges::any_of(GetUsed(), [&](const glm::vec4& plane) { return box.IsBehind(plane); });
    }

    /// Ignores what is no slot.
    void Select(int slot)
    {
        if (slot >= 0 && slot < k_slotCount)
            m_selected = slot;
    }

    void SetSelected(const glm::vec4& plane)
    {
        const std::lock_guard lock(m_mutex);
        m_slots[m_selected] = plane;
        m_count = std::max(m_count, m_selected + 1);
    }

    /// Ignores what is no used slot.
    void Remove(int slot)
    {
        if (slot < 0 || slot >= m_count)
            return;
        const std::lock_guard lock(m_mutex);
        std::shift_left(m_slots.begin() + slot, m_slots.end(), 1);
        m_slots.back() = glm::vec4(0);
        m_selected = --m_count;
    }

    void Clear()
    {
        const std::lock_guard lock(m_mutex);
        m_slots.fill(glm::vec4(0));
        m_count = m_selected = 0;
    }

private:
    mutable std::mutex m_mutex;
    std::array<glm::vec4, k_slotCount> m_slots{};
    int m_count = 0;
    int m_selected = 0;
};
