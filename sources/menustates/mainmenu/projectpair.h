#pragma once

#include <array>
#include <string>

/// The two projects picked for a comparison. Picks fill the two slots in turn.
class ProjectPair
{
public:
    enum Slot
    {
        First,
        Second
    };

    /// Picking the project of the other slot exchanges the two.
    void Pick(const std::string& name);
    /// The slot that the next pick fills, once the first is taken.
    void SetTurn(Slot slot) { m_turn = slot; }
    Slot GetTurn() const { return m_turn; }

    /// Empty while nothing is picked.
    const std::string& operator[](Slot slot) const { return m_names[slot]; }
    bool IsComplete() const { return !m_names[First].empty() && !m_names[Second].empty(); }

private:
    std::array<std::string, 2> m_names;
    Slot m_turn = First;
};
