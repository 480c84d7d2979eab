#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace ProjectIO
{
/// Where the origin of a volume's coordinates lies and what they count. Annotation files are written in one.
class CoordinateFrame
{
public:
    enum Origin : int32_t
    {
        Center,
        BottomLeft
    };

    enum Units : int32_t
    {
        Voxels,
        PhysicalUnits
    };

    CoordinateFrame() = default;
    /// Centred and physical. `size` is in voxels.
    CoordinateFrame(const glm::vec3& voxelSize, const glm::vec3& size) : m_voxelSize(voxelSize), m_size(size) {}

    /// Takes a point given in `origin` and `units` into this frame.
    glm::vec3 ToCustomFrame(const glm::vec3& point, Origin origin, Units units) const;
    /// Lengths scale by the mean voxel size.
    float ToCustomFrame(float length, Units units) const;

    /// Takes a point of this frame into `origin` and `units`.
    glm::vec3 FromCustomFrame(const glm::vec3& point, Origin origin, Units units) const;
    float FromCustomFrame(float length, Units units) const;

    void SetOrigin(Origin origin) { m_origin = origin; }
    void SetUnits(Units units) { m_units = units; }

#ifndef SWIG
    Origin GetOrigin() const { return m_origin; }
    Units GetUnits() const { return m_units; }
    glm::vec3 GetVoxelSize() const { return m_voxelSize; }
    glm::vec3 GetSize() const { return m_size; }
#endif

private:
    glm::vec3 Convert(glm::vec3 point, Origin fromOrigin, Units fromUnits, Origin toOrigin, Units toUnits) const;
    float Convert(float length, Units from, Units to) const;

    Origin m_origin = Center;
    Units m_units = PhysicalUnits;
    glm::vec3 m_voxelSize{1.0f};
    glm::vec3 m_size{0.0f};
};
} // namespace ProjectIO
