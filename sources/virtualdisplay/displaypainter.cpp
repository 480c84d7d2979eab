#include "virtualdisplay/displaypainter.h"

#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrscene/zrsceneloader.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrstats/renderstats.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

namespace
{
constexpr float k_cursorHalfWidth = 0.02f;

template <class T>
ZR::GLBuffer Upload(GLenum target, const std::vector<T>& elements)
{
    ZR::GLBuffer buffer = ZR::GLBuffer::Create();
    glBindBuffer(target, buffer.Get());
    glBufferData(target, GLsizeiptr(elements.size() * sizeof(T)), elements.data(), GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return buffer;
}
} // namespace

DisplayPainter::DisplayPainter(const SceneServices& scene, ZR::IMaterialFactory* materialFactory, glm::ivec2 gridSize)
    : m_spheres(*scene.materials, *scene.camera)
{
    ZR::ShaderManager& shaders = *ZR::ShaderManager::GetInstance();
    m_curvedProgram = shaders.GetProgram("VirtualDisplay.fs", "VirtualDisplayCurved.vs");
    m_screenSpaceProgram = shaders.GetProgram("VirtualDisplay.fs", "VirtualDisplayScreenSpace.vs");
    m_spriteProgram = shaders.GetProgram("VirtualDisplayCursor.fs", "SpriteTextured.vs");
    BuildGrid(glm::max(gridSize, 2));

    m_cursorQuad.Upload(glm::vec2(0), glm::vec2(1));
    m_cursorTexture = ZR::TextureManager::GetInstance()->GetTexture("LaserPointer.pvr", true);

    ZR::SceneLoader loader;
    loader.SetMaterialFactory(materialFactory);
    m_handleModel = loader.Load("models/VirtualDisplayHandle/handle.bdae");
    m_handleModel->UploadMeshes(true);
    m_handleGlow = m_handleModel->FindNode("glow");
    if (m_handleGlow)
        m_handleGlow->m_visible = false;
}

DisplayPainter::~DisplayPainter() = default;

void DisplayPainter::BuildGrid(glm::ivec2 size)
{
    std::vector<glm::vec2> vertices;
    std::vector<uint32_t> indices;
    for (int row = 0; row < size.y; ++row)
    {
        for (int column = 0; column < size.x; ++column)
        {
            const uint32_t here = uint32_t(vertices.size()), above = here + size.x;
            vertices.push_back(glm::vec2(column, row) / glm::vec2(size - 1));
            if (row + 1 < size.y && column + 1 < size.x)
                indices.insert(indices.end(), {here, here + 1, above, here + 1, above + 1, above});
        }
    }
    m_vertices = Upload(GL_ARRAY_BUFFER, vertices);
    m_indices = Upload(GL_ELEMENT_ARRAY_BUFFER, indices);
    m_indexCount = int(indices.size());
}

void DisplayPainter::BeginPanels(const ZR::Camera& camera)
{
    m_viewProjection = camera.GetProjectionMatrix() * camera.GetViewMatrix();
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Widgets were blended onto transparent black, so a view's colours are premultiplied.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void DisplayPainter::DrawPanel(const CurvedPanel& panel, const ZR::FrameBuffer& content, float brightness,
                               float opacity) const
{
    m_curvedProgram->Use();
    m_curvedProgram->u_WVP.Set(m_viewProjection * panel.transform);
    m_curvedProgram->SetUniform("u_size", glm::vec2(panel.radius, panel.halfHeight));
    m_curvedProgram->SetUniform("u_angle", panel.halfAngle);
    DrawGrid(*m_curvedProgram, content, brightness, opacity);
}

void DisplayPainter::DrawOverWindow(const ZR::FrameBuffer& content, float brightness, float opacity) const
{
    m_screenSpaceProgram->Use();
    DrawGrid(*m_screenSpaceProgram, content, brightness, opacity);
}

void DisplayPainter::DrawGrid(const ZR::Program& program, const ZR::FrameBuffer& content, float brightness,
                              float opacity) const
{
    content.BindTexture(0);
    program.u_texture.Set(0);
    program.u_color.Set(glm::vec4(glm::vec3(brightness), opacity));

    glBindBuffer(GL_ARRAY_BUFFER, m_vertices.Get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices.Get());
    {
        const ZR::ScopedAttribute uv(program.a_uv.location, 2, GL_FLOAT, sizeof(glm::vec2), 0);
        glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT, nullptr);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    ZR::RenderStats::Get().AddDrawCall();
    ZR::RenderStats::Get().AddTriangles(m_indexCount / 3);
}

void DisplayPainter::DrawMarkers(const std::vector<RadialMenuPose::Marker>& markers)
{
    for (const auto& [transform, color] : markers)
        m_spheres.AddSphere(transform, color);

    const ZR::ScopedCapability onTop(GL_DEPTH_TEST, false), frontOnly(GL_CULL_FACE, true);
    m_spheres.Draw();
    m_spheres.Clear();
}

void DisplayPainter::DrawHandle(const ZR::Camera& camera, const glm::mat4& transform)
{
    End();
    m_handleModel->SetLocalMatrix(transform);
    m_sceneRenderer.AddNode(m_handleModel.get()).Render(&camera);

    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    m_sceneRenderer.AddNode(m_handleGlow).Render(&camera);
}

void DisplayPainter::End()
{
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void DisplayPainter::DrawCursor(glm::vec2 position, glm::ivec2 viewSize)
{
    const float halfHeight = k_cursorHalfWidth * float(viewSize.x) / float(viewSize.y);
    m_spriteProgram->Use();
    m_cursorTexture->Bind(0);
    m_spriteProgram->u_texture.Set(0);
    m_spriteProgram->u_WVP.Set(glm::mat4(1));
    m_spriteProgram->u_local2dTransform.Set(
        glm::mat3(k_cursorHalfWidth, 0, 0, 0, halfHeight, 0, position.x, position.y, 1));
    m_cursorQuad.Draw(m_spriteProgram);
}
