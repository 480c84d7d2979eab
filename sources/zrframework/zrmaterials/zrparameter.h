#pragma once

#include "zrframework/zrshader/zrshader.h"

namespace ZR
{
/// One uniform of a material: where its program wants it, and where its value lies in an array of 4-byte slots.
class Parameter
{
public:
    using Slot = uint32_t;

    Parameter(const Program::UniformInfo& uniform, uint32_t offset) : m_uniform(uniform), m_offset(offset) {}

    int GetLocation() const { return m_uniform.location; }
    uint32_t GetType() const { return uint32_t(m_uniform.type); }
    uint32_t GetOffset() const { return m_offset; }
    /// 0 for a type that materials do not carry. Of an array, only the first element is carried.
    uint32_t GetSlotCount() const;

    /// Whether the value lies among `MaterialManager`'s global values instead of an instance's.
    bool IsGlobal() const { return m_global; }
    void MakeGlobal(uint32_t offset);

    /// Each writes into `values` at the parameter's offset. The wrong type fails an assertion and writes nothing.
    void SetInt(Slot* values, int value) const;
    void SetFloat(Slot* values, float value) const;
    void SetVec2(Slot* values, const glm::vec2& value) const;
    void SetVec3(Slot* values, const glm::vec3& value) const;
    void SetVec4(Slot* values, const glm::vec4& value) const;
    void SetMat3(Slot* values, const glm::mat3& value) const;
    void SetMat4(Slot* values, const glm::mat4& value) const;

    /// Uploads the value to the program in use.
    void Apply(const Slot* values, const Slot* globalValues) const;

private:
    Program::UniformInfo m_uniform;
    uint32_t m_offset;
    bool m_global = false;
};
} // namespace ZR
