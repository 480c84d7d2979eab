/*
 * Keeps 32-bit counters in a shader storage buffer and runs compute programs over voxel grids.
 * Create the buffer, dispatch, then call Read; the barrier after the dispatch makes the shader's
 * writes visible to it.
 */
#include "foundation/voxels/raycasting/counterbuffer.h"

#include "zrframework/zrgl/zrgl.h"

CounterBuffer::CounterBuffer(int binding, size_t count) : m_count(count)
{
    Allocate(binding, std::vector<uint32_t>(count).data());
}

CounterBuffer::CounterBuffer(int binding, std::span<const uint32_t> values) : m_count(values.size())
{
    Allocate(binding, values.data());
}

void CounterBuffer::Allocate(int binding, const uint32_t* values)
{
    m_buffer = ZR::GLBuffer::Create();
    // This also binds the general target, which glBufferData fills. Unbinding that target
    // afterwards leaves the indexed binding in place.
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, m_buffer.Get());
    glBufferData(GL_SHADER_STORAGE_BUFFER, m_count * sizeof(uint32_t), values, GL_DYNAMIC_READ);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

std::vector<uint32_t> CounterBuffer::Read() const
{
    std::vector<uint32_t> values(m_count);
    glGetNamedBufferSubData(m_buffer.Get(), 0, m_count * sizeof(uint32_t), values.data());
    return values;
}

void DispatchOverVoxels(const glm::ivec3& size)
{
    // Rounded up: 5 voxels take 2 groups, so the program also runs at positions beyond `size`.
    const glm::ivec3 groups = (size + 3) / 4;
    glDispatchCompute(groups.x, groups.y, groups.z);
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT |
                    GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
}
