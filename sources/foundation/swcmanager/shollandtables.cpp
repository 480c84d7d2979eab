// Sholl analysis and the numbering of the components.

#include "foundation/swcmanager/swcmanager.h"

void SWCManager::SetShollRadius(float step)
{
    std::lock_guard lock(m_mutex);
    m_sholl.SetStep(step);
}

SWCP::Vertex SWCManager::GetShollOrigin()
{
    const SWCP::Vertex* origin = m_skeleton.Find(m_sholl.GetOrigin());
    // A null result becomes a default-constructed vertex, so callers get a copy of a vertex in
    // either case and no pointer into the skeleton.
    return origin ? *origin : SWCP::Vertex();
}

std::string SWCManager::FormatShollTable(const std::string& units) { return m_sholl.FormatTable(units); }

std::map<int64_t, int64_t> SWCManager::NumberComponents() { return m_skeleton.NumberComponents(); }
