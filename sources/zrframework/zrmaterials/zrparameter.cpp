/*
 * Moves typed values between C++ variables, arrays of 4-byte slots and the uniforms of a program.
 * The uniform's type decides how many slots a value takes, which setter may write it and how
 * `Apply` reads it back, so a new type needs a case in each of these places. The arrays belong to
 * the caller, who must pass the one that the offset was made for.
 */
#include "zrframework/zrmaterials/zrparameter.h"

#include "zrframework/zrassert.h"

#include <cstring>

namespace ZR
{
namespace
{
// Tests the type again because execution may go on after a failed assertion. A mat4 written over a
// float's single slot would overwrite the 15 that follow.
template <class T>
void Store(Parameter::Slot* slots, const T& value, bool isRightType)
{
    if (isRightType)
        std::memcpy(slots, &value, sizeof(T));
}

// Copies bits instead of converting: 1.0f lies in its slot as 0x3F800000. Reading the slot through
// a cast pointer would break the aliasing rules.
template <class T>
T Load(const Parameter::Slot* slots)
{
    T value;
    std::memcpy(static_cast<void*>(&value), slots, sizeof(T));
    return value;
}
} // namespace

// Must agree with the sizes that `Store` and `Load` copy: a `glm::mat3` is 9 packed floats, so 36
// bytes in 9 slots, without padding between columns.
uint32_t Parameter::GetSlotCount() const
{
    switch (GetType())
    {
    case Shader::ZR_INT:
    case Shader::ZR_SAMPLER_2D:
    case Shader::ZR_SAMPLER_3D:
    case Shader::ZR_FLOAT:
        return 1;
    case Shader::ZR_FLOAT_VEC2:
    case Shader::ZR_INT_VEC2:
        return 2;
    case Shader::ZR_FLOAT_VEC3:
    case Shader::ZR_INT_VEC3:
        return 3;
    case Shader::ZR_FLOAT_VEC4:
    case Shader::ZR_INT_VEC4:
        return 4;
    case Shader::ZR_FLOAT_MAT3:
        return 9;
    case Shader::ZR_FLOAT_MAT4:
        return 16;
    default:
        return 0;
    }
}

// From here on the old offset is lost, so whatever needs the place in the instance layout has to
// be done before.
void Parameter::MakeGlobal(uint32_t offset)
{
    m_offset = offset;
    m_global = true;
}

// A macro, so that a failed assertion names the condition and each setter can be ignored on its own.
#define STORE_IF(condition)                                                                                            \
    QZASSERT(condition);                                                                                               \
    Store(values + m_offset, value, condition)

// A sampler's value is the number of its texture unit, hence an int.
void Parameter::SetInt(Slot* values, int value) const
{
    STORE_IF(GetType() == Shader::ZR_INT || GetType() == Shader::ZR_SAMPLER_2D || GetType() == Shader::ZR_SAMPLER_3D);
}

void Parameter::SetFloat(Slot* values, float value) const { STORE_IF(GetType() == Shader::ZR_FLOAT); }

void Parameter::SetVec2(Slot* values, const glm::vec2& value) const { STORE_IF(GetType() == Shader::ZR_FLOAT_VEC2); }

void Parameter::SetVec3(Slot* values, const glm::vec3& value) const { STORE_IF(GetType() == Shader::ZR_FLOAT_VEC3); }

void Parameter::SetVec4(Slot* values, const glm::vec4& value) const { STORE_IF(GetType() == Shader::ZR_FLOAT_VEC4); }

void Parameter::SetMat3(Slot* values, const glm::mat3& value) const { STORE_IF(GetType() == Shader::ZR_FLOAT_MAT3); }

void Parameter::SetMat4(Slot* values, const glm::mat4& value) const { STORE_IF(GetType() == Shader::ZR_FLOAT_MAT4); }

// The program must already be in use. A type without a case uploads nothing.
void Parameter::Apply(const Slot* values, const Slot* globalValues) const
{
    // `globalValues` is touched for globals alone, so it may be null as long as there are none.
    const Slot* slots = (m_global ? globalValues : values) + m_offset;
    switch (GetType())
    {
    case Shader::ZR_INT:
    case Shader::ZR_SAMPLER_2D:
    case Shader::ZR_SAMPLER_3D:
        return m_uniform.Set(Load<int>(slots));
    case Shader::ZR_FLOAT:
        return m_uniform.Set(Load<float>(slots));
    case Shader::ZR_FLOAT_VEC2:
        return m_uniform.Set(Load<glm::vec2>(slots));
    case Shader::ZR_FLOAT_VEC3:
        return m_uniform.Set(Load<glm::vec3>(slots));
    case Shader::ZR_FLOAT_VEC4:
        return m_uniform.Set(Load<glm::vec4>(slots));
    case Shader::ZR_FLOAT_MAT3:
        return m_uniform.Set(Load<glm::mat3>(slots));
    case Shader::ZR_FLOAT_MAT4:
        return m_uniform.Set(Load<glm::mat4>(slots));
    }
}
} // namespace ZR
