/*
 * Uploads values to shader uniforms. The Set overloads pick the GL function for their type and
 * pass it to Send, which checks the uniform, limits the count and makes the call; a single value
 * travels as a span of one. The glUniform functions write to the program in use, so the uniform's
 * program has to be bound first.
 */
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshader.h"

#include <algorithm>

namespace ZR
{
namespace
{
/// Calls a glUniform*v function for as many of the values as the uniform holds.
template <class Scalar, class Value>
void Send(const Program::UniformInfo& uniform, void (*upload)(GLint, GLsizei, const Scalar*),
          std::span<const Value> values)
{
    // With 10 values for an array of 4, the first 4 are sent; with 2 values, elements 2 and 3 keep
    // what they had. GL counts whole vectors or matrices, not scalars, so the span's size needs no
    // conversion.
    if (uniform.IsActive() && !values.empty())
        upload(uniform.location, GLsizei(std::min<size_t>(values.size(), uniform.count)),
               reinterpret_cast<const Scalar*>(values.data()));
}

template <class Value>
std::span<const Value> One(const Value& value)
{
    // The span refers to the caller's value. That suffices, as GL copies the data before the call
    // returns.
    return {&value, 1};
}

// Matrix uploads take an extra transpose argument, so this adapter gives them the signature Send
// expects. GL_FALSE is right because glm stores matrices by column, as GL does.
void UploadMatrix3(GLint location, GLsizei count, const GLfloat* values)
{
    glUniformMatrix3fv(location, count, GL_FALSE, values);
}

void UploadMatrix4(GLint location, GLsizei count, const GLfloat* values)
{
    glUniformMatrix4fv(location, count, GL_FALSE, values);
}
} // namespace

// clang-format off
void Program::UniformInfo::Set(int value) const { Send(*this, glUniform1iv, One(value)); }
void Program::UniformInfo::Set(uint32_t value) const { Send(*this, glUniform1uiv, One(value)); }
void Program::UniformInfo::Set(float value) const { Send(*this, glUniform1fv, One(value)); }
void Program::UniformInfo::Set(const glm::vec2& value) const { Send(*this, glUniform2fv, One(value)); }
void Program::UniformInfo::Set(const glm::vec3& value) const { Send(*this, glUniform3fv, One(value)); }
void Program::UniformInfo::Set(const glm::vec4& value) const { Send(*this, glUniform4fv, One(value)); }
void Program::UniformInfo::Set(const glm::ivec2& value) const { Send(*this, glUniform2iv, One(value)); }
void Program::UniformInfo::Set(const glm::ivec3& value) const { Send(*this, glUniform3iv, One(value)); }
void Program::UniformInfo::Set(const glm::ivec4& value) const { Send(*this, glUniform4iv, One(value)); }
void Program::UniformInfo::Set(const glm::mat3& value) const { Send(*this, UploadMatrix3, One(value)); }
void Program::UniformInfo::Set(const glm::mat4& value) const { Send(*this, UploadMatrix4, One(value)); }

void Program::UniformInfo::Set(std::span<const int> values) const { Send(*this, glUniform1iv, values); }
void Program::UniformInfo::Set(std::span<const float> values) const { Send(*this, glUniform1fv, values); }
void Program::UniformInfo::Set(std::span<const glm::vec2> values) const { Send(*this, glUniform2fv, values); }
void Program::UniformInfo::Set(std::span<const glm::vec3> values) const { Send(*this, glUniform3fv, values); }
void Program::UniformInfo::Set(std::span<const glm::vec4> values) const { Send(*this, glUniform4fv, values); }
void Program::UniformInfo::Set(std::span<const glm::mat4> values) const { Send(*this, UploadMatrix4, values); }
// clang-format on
} // namespace ZR
