/*
 * Assigns a picked project to a slot, passes the turn to the other slot, and swaps the two instead
 * of holding one twice.
 */
#include "menustates/mainmenu/projectpair.h"

#include <utility>

void ProjectPair::Pick(const std::string& name)
{
    const Slot slot = m_names[First].empty() ? First : m_turn;
    const Slot other = slot == First ? Second : First;

    if (name != m_names[other])
        m_names[slot] = name;
    else if (!m_names[slot].empty())
        std::swap(m_names[First], m_names[Second]);
    else
        return;
    m_turn = other;
}
