#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace ZR
{
class AABBTree;

/// Triangles to pick and probe. Once built, any number of threads may query it. An empty one touches nothing.
class CollisionMesh
{
public:
    CollisionMesh();
    CollisionMesh(CollisionMesh&&) noexcept;
    CollisionMesh& operator=(CollisionMesh&&) noexcept;
    ~CollisionMesh();

    /// Three floats a vertex and three indices a triangle. Triangles that name a missing or non-finite vertex are left
    /// out.
    void Build(std::vector<float> vertices, std::vector<uint32_t> triangles);
    void Clear();

    /// The nearest hit on either face. `direction` may have any length, and the hit lies at
    /// `origin + distance * direction`. A miss leaves `distance` as it was.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float& distance) const;
    /// Also counts the crossings. One through a shared edge or corner counts once, so an odd count means that `origin`
    /// is inside a closed surface.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float& distance, int& hitCount) const;

    /// Whether no triangle touches the box between two opposite corners.
    bool IsBoxEmpty(const glm::vec3& corner, const glm::vec3& oppositeCorner) const;
    bool IntersectsSphere(const glm::vec3& center, float radius) const;

private:
    struct Triangle;
    Triangle GetTriangle(uint32_t index) const;

    std::unique_ptr<AABBTree> m_tree;
    std::vector<float> m_vertices;
    std::vector<uint32_t> m_triangles;
};
} // namespace ZR
