#pragma once

#include <glm/glm.hpp>

/// An axis-aligned box.
struct VolumeBox
{
    glm::vec3 min{0};
    glm::vec3 max{0};

    glm::vec3 Size() const { return max - min; }
    glm::vec3 Centre() const { return (min + max) * 0.5f; }

    /// Bits 0, 1 and 2 of `index` choose the upper side in x, y and z.
    glm::vec3 Corner(int index) const
    {
        return {index & 1 ? max.x : min.x, index & 2 ? max.y : min.y, index & 4 ? max.z : min.z};
    }

    /// Boxes that only touch do not.
    bool Intersects(const VolumeBox& other) const
    {
        return glm::all(glm::lessThan(min, other.max)) && glm::all(glm::greaterThan(max, other.min));
    }

    /// Whether all of it is where dot(plane, (point, 1)) is negative.
    bool IsBehind(const glm::vec4& plane) const
    {
        const glm::vec3 normal(plane);
        return !(glm::dot(normal, Centre()) + glm::dot(glm::abs(normal), Size()) * 0.5f + plane.w >= 0);
    }

    /// Negative inside.
    float DistanceTo(const glm::vec3& point) const
    {
        const glm::vec3 excess = glm::abs(point - Centre()) - Size() * 0.5f;
        return glm::length(glm::max(excess, 0.0f)) + glm::min(glm::max(excess.x, glm::max(excess.y, excess.z)), 0.0f);
    }

    /// In coordinates in which `whole` runs from 0 to 1.
    VolumeBox Within(const VolumeBox& whole) const
    {
        return {(min - whole.min) / whole.Size(), (max - whole.min) / whole.Size()};
    }
};
