/*
 * Holds a fixed number of cut-plane colours for a project, starting from defaults and overlaid
 * with the list stored for the experiment. The class registers itself as a project feature during
 * static initialisation, and `Load` then brings in the stored colours. Changes stay in memory
 * until `Save` writes the whole list under the key that `InjectDB` reads.
 */
#include "foundation/cutplanemanager/cutplanemanager.h"

#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeatureregistry.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr const char* k_colorsKey = "cutPlanesColorList";

// Red, green, blue and alpha, from 0 to 255.
constexpr std::array<glm::vec4, CutPlaneManager::k_colorCount> k_defaultColors = {{{255, 51, 51, 255},
                                                                                   {0, 102, 0, 255},
                                                                                   {255, 153, 51, 255},
                                                                                   {255, 0, 255, 255},
                                                                                   {255, 255, 51, 255},
                                                                                   {0, 255, 0, 255},
                                                                                   {0, 0, 255, 255},
                                                                                   {255, 153, 204, 255},
                                                                                   {0, 255, 255, 255},
                                                                                   {127, 0, 255, 255}}};

bool IsPlaneIndex(int index) { return index >= 0 && index < CutPlaneManager::k_colorCount; }

const bool k_registered = ProjectFeatureRegistry::Register<CutPlaneManager>("cut-plane colours");
} // namespace

void CutPlaneManager::Load(const ProjectIO::DBAccessor& database) { InjectDB(database); }

CutPlaneManager::CutPlaneManager() : m_colors(k_defaultColors) {}

glm::vec4 CutPlaneManager::GetCutPlaneColor(int index) const
{
    // An index out of range gives opaque white.
    return IsPlaneIndex(index) ? m_colors[index] : glm::vec4(255);
}

void CutPlaneManager::MoveColorToEnd(int index)
{
    // The later colours move up by one: with index 1, the order a, b, c, d becomes a, c, d, b. An
    // index out of range changes nothing.
    if (IsPlaneIndex(index))
        std::rotate(m_colors.begin() + index, m_colors.begin() + index + 1, m_colors.end());
}

void CutPlaneManager::InjectDB(const ProjectIO::DBAccessor& database)
{
    const std::vector<glm::vec4> stored = database.GetVec4List(database.ScopedKey(k_colorsKey));
    // A stored list of four replaces the first four colours, and the rest stay as they are.
    // Entries beyond the array are ignored, as copying them would write past its end.
    std::copy_n(stored.begin(), std::min(stored.size(), m_colors.size()), m_colors.begin());
}

void CutPlaneManager::Save(ProjectIO::DBAccessor database) const
{
    database.PutRecord(database.ScopedKey(k_colorsKey), std::vector(m_colors.begin(), m_colors.end()));
}
