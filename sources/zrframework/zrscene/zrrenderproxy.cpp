#include "zrframework/zrscene/zrrenderproxy.h"

#include "zrframework/zrassert.h"
#include "zrframework/zrmaterials/zrmaterial.h"
#include "zrframework/zrscene/zrmesh.h"

#include <cstdlib>

namespace ZR
{
namespace
{
constexpr float k_gamma = 2.2f;
constexpr glm::vec3 k_sunDirection(1.0f, 0.0f, 1.0f);
constexpr glm::vec3 k_sunLuminance(0.8f);
constexpr glm::vec3 k_skyLuminance(0.3f);

glm::vec4 ToLinear(const glm::vec4& srgb) { return {glm::pow(glm::vec3(srgb), glm::vec3(k_gamma)), srgb.a}; }

/// From 0 up to a half.
float DrawRandomNumber() { return float(std::rand() & 0x7FFF) / 65535.0f; }

void SetSamplers(const Program& program)
{
    program.u_texture.Set(0);
    program.u_lightmap.Set(1);
    program.SetUniform("u_color_tbo", MeshBuffers::k_colorUnit);
    program.SetUniform("u_model_matrix_tbo", MeshBuffers::k_matrixUnit);
}
} // namespace

void RenderProxy::SetMaterial(std::shared_ptr<MaterialInstance> material)
{
    m_material = std::move(material);
    if (!m_material)
        return;
    const Program* program = m_material->GetProgram();
    m_sunDirectionUniform = program->GetUniformInfo("u_sunDirection");
    m_sunLuminanceUniform = program->GetUniformInfo("u_sunLuminance");
    m_skyLuminanceUniform = program->GetUniformInfo("u_skyLuminance");
}

void RenderProxy::SetColor(const glm::vec4& srgb) { m_colors.assign(1, ToLinear(srgb)); }

void RenderProxy::AddColor(const glm::vec4& srgb) { m_colors.push_back(ToLinear(srgb)); }

void RenderProxy::SetWorldMatrix(const glm::mat4& matrix, size_t index)
{
    if (index < m_worldMatrix.size())
        m_worldMatrix[index] = matrix;
    else
        m_worldMatrix.push_back(matrix);
}

bool RenderProxy::SetUniforms(const Program* program, const glm::mat4& viewProjection,
                              const glm::vec3& eyePosition) const
{
    QZASSERT(!m_worldMatrix.empty(), " Attempt to draw Render Proxy Failed. World Matrix not present");
    if (m_worldMatrix.empty())
        return false;

    const glm::mat4 worldViewProjection = viewProjection * m_worldMatrix[0];
    program->u_WVP.Set(worldViewProjection);
    if (program->u_IWVP.IsActive())
        program->u_IWVP.Set(glm::inverse(worldViewProjection));
    program->u_VP.Set(viewProjection);
    program->u_W.Set(m_worldMatrix[0]);
    program->u_eyePosition.Set(eyePosition);
    program->u_time.Set(m_time);
    program->u_color.Set(std::span(m_colors));
    program->u_rimlight.Set(m_rimLight);
    program->u_uv0.Set(m_uv0);
    program->u_uvt.Set(m_uvt);
    return true;
}

void RenderProxy::SetLighting(const Program* program) const
{
    m_sunDirectionUniform.Set(k_sunDirection);
    m_sunLuminanceUniform.Set(k_sunLuminance);
    m_skyLuminanceUniform.Set(k_skyLuminance);
    program->SetUniform("u_fullyLit", m_fullyLit ? 1.0f : 0.0f);
}

void RenderProxy::UploadSingleInstance() const
{
    static constexpr glm::vec4 k_white(1.0f);
    m_mesh->SetInstanceCount(1);
    m_mesh->SetInstanceMatrices(m_worldMatrix.data());
    m_mesh->SetInstanceColors(m_colors.empty() ? &k_white : m_colors.data());
    m_mesh->UploadInstanceColors();
    m_mesh->UploadInstanceMatrices();
}

void RenderProxy::Render(const glm::mat4& viewProjection, const glm::vec3& eyePosition) const
{
    if (!m_mesh || !m_material)
        return;

    const Program* program = m_material->GetProgram();
    m_material->Bind();
    SetSamplers(*program);
    program->u_rand.Set(DrawRandomNumber());
    SetLighting(program);
    if (m_worldMatrix.size() == 1)
        UploadSingleInstance();

    RenderWithProgram(program, viewProjection, eyePosition);
    m_material->UnbindTextures();
}

void RenderProxy::RenderWithProgram(const Program* program, const glm::mat4& viewProjection,
                                    const glm::vec3& eyePosition) const
{
    program->Use();
    if (m_mesh && SetUniforms(program, viewProjection, eyePosition))
        m_mesh->Draw(program);
}
} // namespace ZR
