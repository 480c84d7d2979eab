#pragma once

#include "zrframework/zrscene/zrmeshbuffers.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace ZR
{
class CollisionMesh;
class Program;

/// Geometry that a `RenderProxy` can draw. A mesh without instancing implements `Draw` alone. Frame thread only.
class IMesh
{
public:
    enum Kind
    {
        Flat = 0,
        Solid = 1
    };

    virtual ~IMesh() = default;

    /// `program` must be in use.
    virtual void Draw(const Program* program) = 0;

    /// The arrays are borrowed until they have been uploaded, and hold an element for each instance.
    virtual void SetInstanceMatrices(const glm::mat4*) {}
    virtual void SetInstanceColors(const glm::vec4*) {}
    virtual void SetInstanceCount(int) {}
    virtual void Upload(bool /*releaseCpuCopies*/, bool /*instanced*/) {}
    virtual void UploadInstanceMatrices() {}
    virtual void UploadInstanceColors() {}
    virtual CollisionMesh* GetCollisionMesh() { return nullptr; }
    virtual Kind GetMeshKind() const { return Flat; }
};

/// Indexed triangles with interleaved vertices. Fill in the fields, then upload.
class Mesh : public IMesh
{
public:
    Mesh();
    ~Mesh() override;

    /// Where the mesh has no colour or alpha, the program gets white and 1.
    void Draw(const Program* program) override;
    void SetInstanceMatrices(const glm::mat4* matrices) override { m_instanceMatrices = matrices; }
    void SetInstanceColors(const glm::vec4* colors) override { m_instanceColors = colors; }
    void SetInstanceCount(int count) override { m_instanceCount = count; }
    /// A mesh whose indices or attributes reach outside its vertices is logged and never drawn. Once the copies are
    /// released, further calls change nothing.
    void Upload(bool releaseCpuCopies, bool instanced) override;
    void UploadInstanceMatrices() override;
    void UploadInstanceColors() override;
    CollisionMesh* GetCollisionMesh() override { return m_collisionMesh.get(); }
    Kind GetMeshKind() const override { return Solid; }

    std::unique_ptr<CollisionMesh> m_collisionMesh;
    MeshBuffers m_buffers;

    std::vector<uint32_t> m_rawIntIndices;
    std::vector<uint16_t> m_rawShortIndices; ///< Used if there are no 32-bit ones.
    std::vector<uint8_t> m_rawVertices;
    int m_verticesCount = 0;
    int m_stride = 0;

    // Bytes from the start of a vertex, or -1.
    int m_positionOffset = -1; ///< 3 floats
    int m_normalOffset = -1;   ///< 3 signed bytes, which reach the shader unscaled
    int m_colorOffset = -1;    ///< 3 floats
    int m_uvOffset = -1;       ///< 2 floats
    int m_uv2Offset = -1;      ///< 2 floats
    int m_alphaOffset = -1;    ///< 1 float

private:
    bool HasSoundLayout() const;
    template <class Index>
    void UploadWith(const std::vector<Index>& indices);

    const glm::mat4* m_instanceMatrices = nullptr;
    const glm::vec4* m_instanceColors = nullptr;
    int m_instanceCount = 1;
};

/// A textured quad from (-1, -1) to (1, 1), for full-screen passes and widgets.
class Mesh2D : public IMesh
{
public:
    struct Vertex
    {
        glm::vec2 position;
        glm::vec2 uv;
    };

    /// Texture coordinates run from `uvOrigin` at the top left to `uvOrigin + uvSize` at the bottom right.
    void Upload(glm::vec2 uvOrigin, glm::vec2 uvSize);
    using IMesh::Upload;
    void Draw(const Program* program) override;

    virtual std::vector<uint16_t> GetIndices() const;
    virtual std::vector<Vertex> GetVertices(glm::vec2 uvOrigin, glm::vec2 uvSize) const;

    MeshBuffers m_buffers;
    glm::vec4 m_textureTransform{0.0f, 0.0f, 1.0f, 1.0f}; ///< Offset and scale, sent as "u_textureTransform".
    glm::mat3 m_local2dTransform{1.0f};                   ///< For users that send "u_local2dTransform".
};
} // namespace ZR
