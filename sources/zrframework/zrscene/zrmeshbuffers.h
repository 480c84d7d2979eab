#pragma once

#include "zrframework/zrgl/zrglname.h"

#include <glm/fwd.hpp>

namespace ZR
{
/// Indexed triangles on the graphics card, with a colour and a matrix for each instance. Frame thread only.
class MeshBuffers
{
public:
    /// Where shaders find the instance data, as buffer textures of RGBA floats.
    static constexpr int k_colorUnit = 0;
    static constexpr int k_matrixUnit = 1;

    /// Replaces the buffers by new, empty ones.
    void Create();
    void CreateInstanceTextures();
    void Release();

    /// `indexSize` is 2 or 4 bytes; another value keeps the size of the last upload.
    void Upload(const void* vertices, int vertexCount, int stride, const void* indices, int indexCount, int indexSize);
    void UpdateIndices(const void* indices, int count);
    void ReadVertices(void* destination, int vertexCount, int floatsPerVertex) const;
    void ReadIndices(void* destination, int count) const;

    void UploadInstanceColors(const glm::vec4* colors, int count);
    /// Also sets the instance count.
    void UploadInstanceMatrices(const glm::mat4* matrices, int count);
    void SetInstanceCount(int count) { m_instanceCount = count; }

    void Bind() const;
    static void Unbind();
    /// These put the instance data on its texture unit.
    void BindInstanceColors() const;
    void BindInstanceMatrices() const;
    static void UnbindInstanceBuffer();

    /// The buffers must be bound and the attributes set up. Both count into `RenderStats`.
    void Draw() const;
    void DrawInstanced() const;

    /// Counts and stride are -1, and the index size 0, before the first upload.
    int GetVertexCount() const { return m_vertexCount; }
    int GetIndexCount() const { return m_indexCount; }
    int GetStrideBytes() const { return m_stride; }
    int GetIndexSize() const { return m_indexSize; }
    uint32_t GetVertexBufferName() const { return m_vertexBuffer.Get(); }
    uint32_t GetIndexBufferName() const { return m_indexBuffer.Get(); }

private:
    void DrawCopies(int copies) const;

    int m_vertexCount = -1;
    int m_indexCount = -1;
    int m_instanceCount = 1;
    int m_stride = -1;
    int m_indexSize = 0;
    GLBuffer m_vertexBuffer, m_indexBuffer;
    GLBuffer m_colorBuffer, m_matrixBuffer;
    GLTexture m_colorTexture, m_matrixTexture;
};
} // namespace ZR
