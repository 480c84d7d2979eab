#pragma once

#include "zrframework/zrshader/zrshader.h"

namespace ZR
{
class IMesh;
class MaterialInstance;

/// One drawable thing: a mesh, a material instance and the values of a draw. Copies share the mesh and the instance.
/// Frame thread only.
class RenderProxy
{
public:
    void SetMesh(std::shared_ptr<IMesh> mesh) { m_mesh = std::move(mesh); }
    void SetMaterial(std::shared_ptr<MaterialInstance> material);
    const std::shared_ptr<IMesh>& GetMesh() const { return m_mesh; }
    const std::shared_ptr<MaterialInstance>& GetMaterial() const { return m_material; }

    /// Colours are given in sRGB and kept, and returned, linear.
    void SetColor(const glm::vec4& srgb);
    void AddColor(const glm::vec4& srgb);
    glm::vec4 GetColor() const { return m_colors.at(0); }
    void ClearColors() { m_colors.clear(); }

    void SetWorldMatrix(const glm::mat4& matrix) { m_worldMatrix.assign(1, matrix); }
    /// An index past the end appends.
    void SetWorldMatrix(const glm::mat4& matrix, size_t index);

    void SetFullyLit(bool fullyLit) { m_fullyLit = fullyLit; }
    void SetTime(float seconds) { m_time = seconds; }
    void SetUV0(glm::vec2 uv) { m_uv0 = uv; }
    void SetUVT(glm::vec2 uv) { m_uvt = uv; }

    /// Sends the proxy's values to `program`, which must be in use. False if there is no world matrix.
    bool SetUniforms(const Program* program, const glm::mat4& viewProjection, const glm::vec3& eyePosition) const;

    /// Draws with the material; without one, or without a mesh, nothing. With several world matrices the mesh keeps
    /// the instance data that its owner uploaded.
    void Render(const glm::mat4& viewProjection, const glm::vec3& eyePosition) const;
    /// Makes `program` current and draws with it instead.
    void RenderWithProgram(const Program* program, const glm::mat4& viewProjection, const glm::vec3& eyePosition) const;

    std::shared_ptr<IMesh> m_mesh;
    std::shared_ptr<MaterialInstance> m_material;
    std::vector<glm::mat4> m_worldMatrix{glm::mat4(1.0f)};
    std::vector<glm::vec4> m_colors{glm::vec4(1.0f)};
    glm::vec2 m_uv0{0.0f};
    glm::vec2 m_uvt{1.0f};
    float m_time = 0.0f;
    float m_rimLight = 0.0f;
    bool m_fullyLit = false;

private:
    void SetLighting(const Program* program) const;
    void UploadSingleInstance() const;

    Program::UniformInfo m_sunDirectionUniform;
    Program::UniformInfo m_sunLuminanceUniform;
    Program::UniformInfo m_skyLuminanceUniform;
};
} // namespace ZR
