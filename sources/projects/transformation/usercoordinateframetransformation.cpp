/*
 * Builds the matrices between room space and a volume's local space from separately kept parts:
 * offset, rotation, scale, origin and correction. GetLocalTransform joins the first three,
 * GetTransform adds the origin in mirror mode, and GetCorrectedTransform adds the per-axis
 * correction; the inverses and the point and length conversions derive from these. Bounds have to
 * be set before FitToBounds, which takes scale and offset from them.
 */
#include "projects/transformation/usercoordinateframetransformation.h"

#include "geometryrenderer/geometryrenderer.h"
#include "zrframework/zrverify.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace
{
constexpr glm::vec3 k_fittedCentre{0, 0, 1.2f};
constexpr glm::vec3 k_mirrorOrigin{0, 0.3f, 1.3f};
constexpr float k_emptyBoundsScale = 0.01f;

// In room units.
constexpr float k_largestDrawnDiagonal = 100;
constexpr float k_dashLength = 0.1f;
constexpr float k_lineWidth = 0.005f;

glm::mat4 Translation(const glm::vec3& offset) { return glm::translate(glm::mat4(1), offset); }
} // namespace

void UserCoordinateFrameTransformation::SetBounds(const Bounds& bounds) { std::tie(m_boundsMin, m_boundsMax) = bounds; }

void UserCoordinateFrameTransformation::SetRotation(const glm::mat4& rotation)
{
    m_rotation = rotation * glm::inverse(m_baseMatrix);
}

void UserCoordinateFrameTransformation::DrawBoundingBox(GeometryRenderer* renderer, const glm::ivec4& color) const
{
    // The diagonal is measured with the scale alone, without the correction. A NaN scale makes the
    // comparison false, so it passes here and is caught by the check below.
    if (m_boundsMin == m_boundsMax || glm::distance(m_boundsMin, m_boundsMax) * m_scale.x >= k_largestDrawnDiagonal)
        return;

    const glm::mat4 model = GetCorrectedTransform();
    if (std::isnan(model[0][0]) || std::isnan(model[1][1]) || std::isnan(model[2][2]))
    {
        // A frame of the project's own can be degenerate; it is told once, not at every frame drawn.
        static std::atomic<bool> told;
        // exchange returns the earlier value, so even with several threads a single caller sees
        // false and reports.
        if (!told.exchange(true))
            QZCHECK(false, "GetCorrectedTransform returned NaNs");
        return;
    }
    // The dash length is converted to local units, while the line width is handed over as it is.
    renderer->DrawBox(nullptr, m_boundsMin, m_boundsMax, glm::mat4(1), WorldToLocalLength(k_dashLength), k_lineWidth,
                      color);
}

glm::mat4 UserCoordinateFrameTransformation::GetLocalTransform() const
{
    return glm::scale(Translation(m_offset) * m_rotation, m_scale);
}

glm::mat4 UserCoordinateFrameTransformation::GetTransform() const
{
    return m_mirrorMode ? Translation(m_origin) * GetLocalTransform() : GetLocalTransform();
}

glm::mat4 UserCoordinateFrameTransformation::GetCorrectedTransform() const
{
    return glm::scale(GetTransform(), m_correction);
}

// In double precision, since the determinant is the cube of the scale and data in nanometres is scaled far down.
glm::mat4 UserCoordinateFrameTransformation::GetInverseTransform() const
{
    return glm::inverse(glm::dmat4(GetTransform()));
}

glm::mat4 UserCoordinateFrameTransformation::GetInverseCorrectedTransform() const
{
    return glm::inverse(glm::dmat4(GetCorrectedTransform()));
}

void UserCoordinateFrameTransformation::SetTransform(const glm::mat4& transform)
{
    SetLocalTransform(RoomToReferenceFrame() * transform);
}

// The scale is the mean length of the three axes, and what remains goes into the rotation, so
// uneven axes survive: lengths 1, 2 and 3 give scale 2 and columns of length 0.5, 1 and 1.5. The
// axes must not all be zero, since they are divided by that mean.
void UserCoordinateFrameTransformation::SetLocalTransform(const glm::mat4& transform)
{
    const glm::mat3 axes(transform);
    const float scale = (glm::length(axes[0]) + glm::length(axes[1]) + glm::length(axes[2])) * 0.33333334f;
    m_offset = transform[3];
    m_scale = glm::vec3(scale);
    m_rotation = axes / scale;
}

float UserCoordinateFrameTransformation::GetFitScale() const
{
    const glm::vec3 extent = m_boundsMax - m_boundsMin;
    const float scale = 1 / std::max({extent.x, extent.y, extent.z});
    // Bounds without any extent divide by zero, which yields infinity instead of a usable scale.
    return std::isinf(scale) ? k_emptyBoundsScale : scale;
}

void UserCoordinateFrameTransformation::FitToBounds()
{
    const float scale = GetFitScale();
    // The offset brings the midpoint of the bounds to the fitted centre. Bounds from 0 to (200,
    // 100, 100) give scale 0.005 and offset (-0.5, -0.25, 0.95), so the midpoint (100, 50, 50)
    // lands at (0, 0, 1.2) when the correction is 1.
    m_offset = m_mirrorMode ? glm::vec3(0) : k_fittedCentre - (m_boundsMin + m_boundsMax) * 0.5f * scale;
    m_rotation = glm::mat4(1);
    m_scale = glm::vec3(scale);
    SetOrigin(m_mirrorMode ? k_mirrorOrigin : glm::vec3(0));
}

bool UserCoordinateFrameTransformation::SetMirrorMode(bool on)
{
    // The new mode must be stored before FitToBounds runs, because that reads it. A real change
    // discards the user's placement; setting the same mode again keeps it.
    if (std::exchange(m_mirrorMode, on) == on)
        return false;
    FitToBounds();
    return true;
}

glm::mat4 UserCoordinateFrameTransformation::RoomToReferenceFrame() const
{
    return glm::inverse(Translation(m_origin) * m_baseMatrix);
}

ITransformation::Ray UserCoordinateFrameTransformation::RayToReferenceFrame(const Ray& ray) const
{
    const glm::mat4 toReference = RoomToReferenceFrame();
    // The fourth component is 1 for the start and 0 for the direction, so that the translation
    // moves only the start.
    return {toReference * glm::vec4(ray.first, 1), toReference * glm::vec4(ray.second, 0)};
}

glm::vec3 UserCoordinateFrameTransformation::ToReferenceFrame(const glm::vec3& point) const
{
    return RoomToReferenceFrame() * glm::vec4(point, 1);
}

glm::vec3 UserCoordinateFrameTransformation::WorldToLocal(const glm::vec3& point) const
{
    return GetInverseCorrectedTransform() * glm::vec4(point, 1);
}

glm::vec3 UserCoordinateFrameTransformation::LocalToWorld(const glm::vec3& point) const
{
    return GetCorrectedTransform() * glm::vec4(point, 1);
}

float UserCoordinateFrameTransformation::WorldToLocalLength(float length) const
{
    // Measured along the room's x axis, which matters if the correction differs between axes. At
    // scale 0.005 and correction 1, a length of 0.1 becomes 20.
    return glm::length(GetInverseCorrectedTransform() * glm::vec4(length, 0, 0, 0));
}
