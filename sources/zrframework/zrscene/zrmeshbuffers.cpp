#include "zrframework/zrscene/zrmeshbuffers.h"

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrstats/renderstats.h"

#include <glm/glm.hpp>

namespace ZR
{
namespace
{
GLsizeiptr Bytes(int count, size_t elementBytes) { return count > 0 ? GLsizeiptr(count * elementBytes) : 0; }

void BindBufferTexture(int unit, const GLTexture& texture)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_BUFFER, texture.Get());
    glActiveTexture(GL_TEXTURE0);
}

void UploadInstanceData(int unit, const GLTexture& texture, const GLBuffer& buffer, const void* data, GLsizeiptr bytes)
{
    if (!texture || !buffer || !data)
        return;
    glNamedBufferData(buffer.Get(), bytes, data, GL_DYNAMIC_DRAW);
    BindBufferTexture(unit, texture);
    glTextureBuffer(texture.Get(), GL_RGBA32F, buffer.Get());
}
} // namespace

void MeshBuffers::Create()
{
    Release();
    for (GLBuffer* buffer : {&m_vertexBuffer, &m_indexBuffer, &m_colorBuffer, &m_matrixBuffer})
        *buffer = GLBuffer::Create();
}

void MeshBuffers::CreateInstanceTextures()
{
    m_colorTexture = GLTexture::Create();
    m_matrixTexture = GLTexture::Create();
}

void MeshBuffers::Release()
{
    for (GLBuffer* buffer : {&m_vertexBuffer, &m_indexBuffer, &m_colorBuffer, &m_matrixBuffer})
        buffer->Reset();
    m_vertexCount = m_indexCount = -1;
}

void MeshBuffers::Upload(const void* vertices, int vertexCount, int stride, const void* indices, int indexCount,
                         int indexSize)
{
    if (indexSize == sizeof(uint16_t) || indexSize == sizeof(uint32_t))
        m_indexSize = indexSize;
    m_vertexCount = vertexCount;
    m_indexCount = indexCount;
    m_stride = stride;
    glNamedBufferData(m_vertexBuffer.Get(), Bytes(vertexCount, stride), vertices, GL_STATIC_DRAW);
    glNamedBufferData(m_indexBuffer.Get(), Bytes(indexCount, m_indexSize), indices, GL_STATIC_DRAW);
}

void MeshBuffers::UpdateIndices(const void* indices, int count)
{
    glNamedBufferSubData(m_indexBuffer.Get(), 0, Bytes(count, m_indexSize), indices);
}

void MeshBuffers::ReadVertices(void* destination, int vertexCount, int floatsPerVertex) const
{
    glGetNamedBufferSubData(m_vertexBuffer.Get(), 0, Bytes(vertexCount, floatsPerVertex * sizeof(float)), destination);
}

void MeshBuffers::ReadIndices(void* destination, int count) const
{
    glGetNamedBufferSubData(m_indexBuffer.Get(), 0, Bytes(count, m_indexSize), destination);
}

void MeshBuffers::UploadInstanceColors(const glm::vec4* colors, int count)
{
    UploadInstanceData(k_colorUnit, m_colorTexture, m_colorBuffer, colors, Bytes(count, sizeof *colors));
}

void MeshBuffers::UploadInstanceMatrices(const glm::mat4* matrices, int count)
{
    m_instanceCount = count;
    UploadInstanceData(k_matrixUnit, m_matrixTexture, m_matrixBuffer, matrices, Bytes(count, sizeof *matrices));
}

void MeshBuffers::Bind() const
{
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer.Get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer.Get());
}

void MeshBuffers::Unbind()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshBuffers::BindInstanceColors() const { BindBufferTexture(k_colorUnit, m_colorTexture); }

void MeshBuffers::BindInstanceMatrices() const { BindBufferTexture(k_matrixUnit, m_matrixTexture); }

void MeshBuffers::UnbindInstanceBuffer()
{
    BindBufferTexture(k_colorUnit, {});
    BindBufferTexture(k_matrixUnit, {});
}

void MeshBuffers::Draw() const { DrawCopies(1); }

void MeshBuffers::DrawInstanced() const { DrawCopies(m_instanceCount); }

void MeshBuffers::DrawCopies(int copies) const
{
    if (m_indexCount <= 0 || m_indexSize == 0 || copies <= 0)
        return;
    const GLenum indexType = m_indexSize == sizeof(uint16_t) ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    glDrawElementsInstanced(GL_TRIANGLES, m_indexCount, indexType, nullptr, copies);
    RenderStats::Get().AddDrawCall();
    RenderStats::Get().AddTriangles(m_indexCount / 3 * copies);
}
} // namespace ZR
