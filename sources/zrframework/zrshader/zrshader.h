#pragma once

#include "zrframework/zrgl/zrglname.h"

#include <glm/glm.hpp>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ZR
{
class FileHandle;

namespace Shader
{
/// Uniform types, with OpenGL's values.
enum ZR_TYPE
{
    ZR_INT = 0x1404,
    ZR_FLOAT = 0x1406,
    ZR_FLOAT_VEC2 = 0x8B50,
    ZR_FLOAT_VEC3 = 0x8B51,
    ZR_FLOAT_VEC4 = 0x8B52,
    ZR_INT_VEC2 = 0x8B53,
    ZR_INT_VEC3 = 0x8B54,
    ZR_INT_VEC4 = 0x8B55,
    ZR_FLOAT_MAT3 = 0x8B5B,
    ZR_FLOAT_MAT4 = 0x8B5C,
    ZR_SAMPLER_2D = 0x8B5E,
    ZR_SAMPLER_3D = 0x8B5F
};
} // namespace Shader

/// A linked OpenGL program and the locations of its inputs. Copies share the OpenGL object. Frame thread only.
class Program
{
public:
    /// Where an attribute or uniform is. The setters write to the program in use, and skip what it lacks.
    struct UniformInfo
    {
        int32_t location = -1;
        int32_t type = 0;
        int32_t count = 0;

        bool IsActive() const { return location != -1; }

        void Set(int value) const;
        void Set(uint32_t value) const;
        void Set(float value) const;
        void Set(const glm::vec2& value) const;
        void Set(const glm::vec3& value) const;
        void Set(const glm::vec4& value) const;
        void Set(const glm::ivec2& value) const;
        void Set(const glm::ivec3& value) const;
        void Set(const glm::ivec4& value) const;
        void Set(const glm::mat3& value) const;
        void Set(const glm::mat4& value) const;

        /// Values beyond the uniform's length are dropped.
        void Set(std::span<const int> values) const;
        void Set(std::span<const float> values) const;
        void Set(std::span<const glm::vec2> values) const;
        void Set(std::span<const glm::vec3> values) const;
        void Set(std::span<const glm::vec4> values) const;
        void Set(std::span<const glm::mat4> values) const;
    };

    static constexpr uint32_t k_none = ~0u;

    /// The program last made current. Whoever calls glUseProgram directly sets it to `k_none`.
    static inline uint32_t s_currentProgram = k_none;

    /// Compiles and links; an empty geometry source means no such stage. `defines` reads "A;B=1". Listings of faulty
    /// stages go to standard output, link errors to the log.
    ///
    /// A line `#include "file"` is replaced by that file of the shader folder, once per stage.
    bool Build(std::string_view defines, std::string_view vertex, std::string_view fragment,
               std::string_view geometry = {});
    bool BuildCompute(std::string_view defines, std::string_view compute);

    /// The same from open files; `name` labels the program in graphics debuggers.
    bool LoadFromFiles(std::string_view defines, const std::string& name, FileHandle vertex, FileHandle fragment,
                       FileHandle geometry);
    bool LoadComputeFromFile(std::string_view defines, const std::string& name, FileHandle compute);

    uint32_t GetProgramID() const { return m_program ? m_program->Get() : k_none; }
    bool IsLinked() const { return m_linked; }
    /// Whether it was built, well or not, in the present context.
    bool IsAlive() const { return m_program && m_program->IsAlive(); }

    /// Makes the program current, unless it is. One that did not link makes none current.
    void Use() const;

    /// An array is found as "name" and as "name[0]".
    UniformInfo GetUniformInfo(std::string_view name) const;

    /// Sets a uniform by name, if there is one. The program must be in use.
    template <class T>
    void SetUniform(std::string_view name, const T& value) const
    {
        GetUniformInfo(name).Set(value);
    }

    /// Walks the uniforms in order of their names; `NextUniform` gives null after the last.
    int GetUniformCount() const { return int(m_uniforms.size()); }
    void BeginUniformIteration() { m_cursor = 0; }
    const UniformInfo* NextUniform(const char*& name);

    // The standard inputs, under their names in GLSL. `a_pos` is at location 0 unless the shader says otherwise.
    UniformInfo a_pos, a_normal, a_color, a_tangent, a_binormal, a_alpha, a_uv, a_uv2, a_weight;
    UniformInfo u_W, u_WV, u_P, u_WVP, u_VP, u_IWVP, u_eyePosition, u_time, u_color, u_rimlight;
    UniformInfo u_local2dTransform, u_textureTransform, u_texture, u_texture2, u_lightmap, u_cubemap;
    UniformInfo u_focus, u_uv0, u_uvt, u_rand;

private:
    struct Stage;
    struct Uniform
    {
        std::string name;
        UniformInfo info;
    };

    bool Link(std::string_view defines, std::span<const Stage> stages);
    void LocateAttributes();
    void ListUniforms();

    std::shared_ptr<GLProgram> m_program;
    std::vector<Uniform> m_uniforms; ///< Sorted by name.
    size_t m_cursor = 0;
    bool m_linked = false;
};
} // namespace ZR
