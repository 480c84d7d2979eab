#include "zrframework/zrscene/zrscenerenderer.h"

#include "configsettings/configmanager.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrtexture/zrtexturemanager.h"
#include "zrframework/zrtime.h"

namespace ZR
{
namespace
{
/// The sky follows this share of the viewer's movement, which gives it a slight parallax.
constexpr float k_skyParallax = 0.025f;

// clang-format off
constexpr glm::vec3 k_skyCube[] = {
    {1, -1, -1},  {1, -1, 1},   {1, 1, 1},   {1, 1, 1},   {1, 1, -1}, {1, -1, -1},
    {-1, -1, 1},  {-1, -1, -1}, {-1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1},
    {-1, 1, -1},  {1, 1, -1},   {1, 1, 1},   {1, 1, 1},   {-1, 1, 1}, {-1, 1, -1},
    {-1, -1, -1}, {-1, -1, 1},  {1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1},
    {-1, -1, 1},  {-1, 1, 1},   {1, 1, 1},   {1, 1, 1},   {1, -1, 1}, {-1, -1, 1},
    {-1, 1, -1},  {-1, -1, -1}, {1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
// clang-format on

double GetSeconds() { return double(GetTimeMilliseconds()) * 0.001; }

/// Calls `draw(proxy, viewProjection, eyePosition)` for each proxy.
template <class Draw>
void DrawEach(std::vector<RenderProxy>& queue, const Camera& camera, float time, Draw draw)
{
    const glm::mat4 viewProjection = camera.GetProjectionMatrix() * camera.GetViewMatrix();
    const glm::vec3 eyePosition = camera.GetWorldMatrix()[3];
    for (RenderProxy& proxy : queue)
    {
        proxy.SetTime(time);
        draw(proxy, viewProjection, eyePosition);
    }
}

/// Unconverted, so that the picture holds exactly the key colour.
void ClearToGreenScreen()
{
    const int argb = ConfigManager::GetIntVariable("greenScreenColorARGB");
    const auto channel = [argb](int shift) { return float(argb >> shift & 0xFF) / 255.0f; };
    glDisable(GL_FRAMEBUFFER_SRGB);
    glClearColor(channel(16), channel(8), channel(0), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_FRAMEBUFFER_SRGB);
}
} // namespace

SceneRenderer::SceneRenderer() : m_lastTime(GetSeconds()) {}

void SceneRenderer::Update()
{
    const double now = GetSeconds();
    m_time += float(now - std::exchange(m_lastTime, now));
}

SceneRenderer& SceneRenderer::AddNode(SceneNode* node)
{
    if (!node)
        return *this;
    for (const RenderProxy& proxy : node->m_proxies)
        m_queue.emplace_back(proxy).m_worldMatrix.assign(node->m_localMatrices.size(), node->GetWorldMatrix());
    for (const auto& child : node->m_children)
        if (child->m_visible)
            AddNode(child.get());
    return *this;
}

void SceneRenderer::Render(const Camera* camera)
{
    DrawEach(m_queue, *camera, m_time, [](const RenderProxy& proxy, const auto&... view) { proxy.Render(view...); });
    Clear();
}

void SceneRenderer::RenderWithProgram(const Camera* camera, const Program* program, bool clearAfter)
{
    DrawEach(m_queue, *camera, m_time,
             [=](const RenderProxy& proxy, const auto&... view) { proxy.RenderWithProgram(program, view...); });
    if (clearAfter)
        Clear();
}

void SceneRenderer::LoadSkybox(bool createGeometry, int skyboxId)
{
    if (createGeometry)
    {
        m_skyboxProgram = ShaderManager::GetInstance()->GetProgram("skybox.fs", "skybox.vs");
        m_skyboxVertices = GLBuffer::Create();
        glNamedBufferData(m_skyboxVertices.Get(), sizeof k_skyCube, k_skyCube, GL_STATIC_DRAW);
    }
    m_skyboxId = skyboxId;
    if (skyboxId >= 0)
        m_skyboxTexture =
            TextureManager::GetInstance()->GetTexture("skybox_" + std::to_string(skyboxId) + ".pvr", true);
}

void SceneRenderer::DrawSkybox(const Camera* camera, int skyboxId)
{
    if (skyboxId != m_skyboxId)
        LoadSkybox(false, skyboxId);

    if (skyboxId == k_greenScreen)
        ClearToGreenScreen();
    else if (skyboxId >= 0 && m_skyboxProgram && m_skyboxTexture->m_cubeMap)
        DrawCubeMap(*camera);
}

void SceneRenderer::DrawCubeMap(const Camera& camera) const
{
    glm::mat4 view = camera.GetViewMatrix();
    view[3] = glm::vec4(glm::vec3(view[3]) * k_skyParallax, 1.0f);

    m_skyboxProgram->Use();
    m_skyboxProgram->u_VP.Set(camera.GetProjectionMatrix() * view);
    m_skyboxProgram->SetUniform("u_brightness", ConfigManager::GetFloatVariable("skyboxBrightness"));
    m_skyboxTexture->Bind(0);

    glBindBuffer(GL_ARRAY_BUFFER, m_skyboxVertices.Get());
    const ScopedAttribute position(0, 3, GL_FLOAT, sizeof(glm::vec3), 0);
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(std::size(k_skyCube)));
    glDepthMask(GL_TRUE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_skyboxTexture->Unbind();
}
} // namespace ZR
