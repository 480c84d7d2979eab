#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <vector>

namespace ZR
{
class Program;
}

namespace Avatar
{
struct Model;

/// Where the avatar program reads its inputs; -1 for one it lacks.
struct AttributeLocations
{
    int position = -1;
    int normal = -1;
    int uv = -1;
    std::array<int, 4> targets = {-1, -1, -1, -1};
};

/// How the face is held for one draw: four morph targets of each primitive with their weights, and the mouth.
struct Expression
{
    std::array<int, 4> targets = {};
    glm::vec4 weights = glm::vec4(0);
    float mouth = 0;
};

/// A checked model with its buffer views and textures on the GPU. Frame thread only, with the context current.
class Figure
{
public:
    explicit Figure(std::shared_ptr<const Model> model);
    ~Figure();
    Figure(const Figure&) = delete;
    Figure& operator=(const Figure&) = delete;

    /// With the program in use. Meshes whose material blends are drawn last, blended.
    void Draw(const ZR::Program& program, const AttributeLocations& locations, const glm::mat4& transform,
              const Expression& expression) const;

private:
    struct Pass;

    void UploadBuffers();
    void UploadTextures();
    void DrawNode(int node, const glm::mat4& parent, Pass& pass) const;
    void DrawMesh(int mesh, const glm::mat4& world, const Pass& pass) const;
    void BindAttribute(int accessor, int location) const;

    std::shared_ptr<const Model> m_model;
    std::vector<unsigned> m_buffers;
    std::vector<unsigned> m_textures;
};
} // namespace Avatar
