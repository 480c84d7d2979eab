#pragma once

#include <glm/glm.hpp>

#include <array>
#include <span>

namespace ZR
{
class Program;
}

/// The part of a volume that is drawn and edited: the region of interest and the cut planes.
class VolumeClipping
{
public:
    static constexpr int k_maxCutPlanes = 10;

    /// The corners are fractions of the volume. With `identity` the region is the whole volume.
    void SetROIBox(const glm::vec3& min, const glm::vec3& max, bool identity);
    /// From the unit cube onto the region, and back.
    glm::mat4 GetROITransform() const { return m_roiTransform; }
    glm::mat4 GetROIInverseTransform() const { return m_roiInverseTransform; }

    /// A point stays where dot(plane, (point, 1)) >= 0. Setting a used slot to zero lowers the count by one.
    void SetCutPlane(int index, const glm::vec4& plane);
    /// Replaces all planes, moving them into coordinates that have their origin at `origin`.
    void SetCutPlanes(std::span<const glm::vec4> planes, const glm::vec3& origin = glm::vec3(0));
    void ClearCutPlanes() { m_cutPlaneCount = 0; }
    int GetCutPlaneCount() const { return m_cutPlaneCount; }

protected:
    void SetClippingUniforms(const ZR::Program& program) const;

private:
    glm::mat4 m_roiTransform{1};
    glm::mat4 m_roiInverseTransform{1};
    std::array<glm::vec4, k_maxCutPlanes> m_cutPlanes{glm::vec4(0, 0, -1, 1e6f)};
    int m_cutPlaneCount = 0;
};
