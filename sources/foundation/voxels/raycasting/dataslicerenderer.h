#pragma once

#include "zrframework/zrtexture/zrtexture.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class RenderSchemes;
namespace ZR
{
class Camera;
class Program;
} // namespace ZR

/// Shows slice images in the scene, coloured as the volume is. Frame thread only.
///
/// Each three vertices span one slice: a corner, the corner along its width and the corner along its height. Slices
/// are drawn every frame until `Reset`.
class DataSliceRenderer
{
public:
    void Init();

    /// The image of the slices committed next.
    void SetTexture(ZR::TexturePtr texture) { m_texture = std::move(texture); }
    void AddVertex(const glm::vec3& position, float value, const glm::ivec4& color);
    void CommitVertices();
    void Reset();

    /// `schemes`, which may be null, and the channel colours are the project's. Leaves depth test, blending, culling
    /// and sRGB writes enabled.
    void Draw(const ZR::Camera& camera, const glm::mat4& world, RenderSchemes* schemes, const glm::mat4& colorMatrix);
    void DrawInScene(const ZR::Camera& camera, RenderSchemes* schemes, const glm::mat4& colorMatrix);

private:
    struct Vertex
    {
        glm::vec3 position;
        float value;
        glm::u8vec4 color;
    };

    void SetColoring(RenderSchemes* schemes, const glm::mat4& colorMatrix) const;

    std::vector<Vertex> m_vertices;
    std::vector<ZR::TexturePtr> m_cornerTextures; ///< Of each committed vertex.
    ZR::TexturePtr m_texture;
    ZR::Program* m_program = nullptr;
};
