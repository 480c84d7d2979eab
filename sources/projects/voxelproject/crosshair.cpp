/*
 * Converts the marked point to room space at each draw and adds three short lines through it,
 * looking the project up anew since it may have been closed.
 */
#include "projects/voxelproject/crosshair.h"

#include "geometryrenderer/geometryrenderer.h"
#include "projects/baseproject.h"
#include "projects/projecthost.h"

namespace
{
constexpr float k_halfLength = 0.025f;
constexpr float k_width = 0.003f;
constexpr glm::ivec4 k_color{100, 10, 10, 255};
} // namespace

void Crosshair::Draw() const
{
    BaseProject* project = m_host ? m_host->GetLoadedProject() : nullptr;
    if (!m_visible || !project)
        return;

    // The lines follow the room's axes, whatever the volume's turn and scale.
    const glm::vec3 centre = project->GetTransformation()->LocalToWorld(m_position);
    GeometryRenderer& renderer = *m_host->GetRoomGeometry();
    for (int axis = 0; axis < 3; ++axis)
    {
        // Column `axis` of a scaled identity matrix is the arm along that axis: axis 1 gives (0,
        // 0.025, 0).
        const glm::vec3 arm = glm::mat3(k_halfLength)[axis];
        renderer.AddVertex(centre + arm, k_width, k_color);
        renderer.AddVertex(centre - arm, k_width, k_color);
        renderer.CommitLines();
    }
}
