#pragma once

#include "projects/features/projectfeature.h"

#include <glm/vec4.hpp>

#include <array>
#include <utility>

/// The colours in which tools and menus show a project's cut planes. The planes themselves are the `OctreeDriver`'s.
class CutPlaneManager : public ProjectFeature
{
public:
    static constexpr int k_colorCount = 10;

    CutPlaneManager();

    /// Components run from 0 to 255. An index that names no plane gives white.
    glm::vec4 GetCutPlaneColor(int index) const;
    /// For a plane that is deleted: those after it keep their colours, and its own is the last to be used again.
    void MoveColorToEnd(int index);

    /// Takes the stored colours, if there are any.
    void InjectDB(const ProjectIO::DBAccessor& database);
    void Save(ProjectIO::DBAccessor database) const override;

    /// One flag for each hand's menu, which clears it when it has caught up.
    std::pair<bool, bool> GetAreMenusDirty() const { return m_areMenusDirty; }
    void SetAreMenusDirty(std::pair<bool, bool> dirty) { m_areMenusDirty = dirty; }

private:
    void Load(const ProjectIO::DBAccessor& database) override;

    std::array<glm::vec4, k_colorCount> m_colors;
    std::pair<bool, bool> m_areMenusDirty{true, true};
};
