/*
 * Collects slices as triples of vertices in client memory and draws each triple with its own
 * volume texture. Vertices are added first and then committed, which ties them to the texture
 * current at that moment; drawing covers committed vertices only. Init has to come before drawing,
 * since without a program only the GL state is set.
 */
#include "foundation/voxels/raycasting/dataslicerenderer.h"

#include "foundation/voxels/raycasting/volumetexture.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrstats/renderstats.h"

namespace
{
constexpr int k_cornersPerSlice = 3;

enum MapMode
{
    ChannelColors,
    MapOfValue,
    MapOfHeight
};

// For a null pointer the type alone is used to build a zero, so nothing is dereferenced.
template <class Parameter>
auto ValueOrZero(const Parameter* parameter)
{
    return parameter ? parameter->GetValue() : decltype(parameter->value)(0);
}
} // namespace

void DataSliceRenderer::Init()
{
    m_program = ZR::ShaderManager::GetInstance()->GetProgram("Slice.fs", "GlowGeometry.vs", "GeometryPlane.gs");
}

// Each colour component is narrowed to a byte, so it should lie within 0 to 255.
void DataSliceRenderer::AddVertex(const glm::vec3& position, float value, const glm::ivec4& color)
{
    m_vertices.push_back({position, value, glm::u8vec4(color)});
}

// resize fills only the new entries, so earlier slices keep their texture: three vertices
// committed with one texture and three more with another give two slices with different textures.
void DataSliceRenderer::CommitVertices() { m_cornerTextures.resize(m_vertices.size(), m_texture); }

void DataSliceRenderer::Reset()
{
    m_vertices.clear();
    m_cornerTextures.clear();
}

void DataSliceRenderer::DrawInScene(const ZR::Camera& camera, RenderSchemes* schemes, const glm::mat4& colorMatrix)
{
    Draw(camera, glm::mat4(1), schemes, colorMatrix);
}

void DataSliceRenderer::Draw(const ZR::Camera& camera, const glm::mat4& world, RenderSchemes* schemes,
                             const glm::mat4& colorMatrix)
{
    // Set ahead of the early return, so this state is left behind even when nothing is drawn.
    for (GLenum capability : {GL_DEPTH_TEST, GL_FRAMEBUFFER_SRGB, GL_BLEND, GL_CULL_FACE})
        glEnable(capability);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
    if (!m_program || m_cornerTextures.empty())
        return;

    // Culling was enabled just above, but a slice has to be visible from both sides.
    const ZR::ScopedCapability twoSided(GL_CULL_FACE, false);
    m_program->Use();
    m_program->u_WV.Set(camera.GetViewMatrix() * world);
    m_program->u_P.Set(camera.GetProjectionMatrix());
    SetColoring(schemes, colorMatrix);

    // With no buffer bound, the attribute pointers are addresses in m_vertices, which must not
    // change until the draws are done.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const Vertex& first = m_vertices.front();
    const ZR::ScopedAttribute position(m_program->a_pos.location, 3, GL_FLOAT, sizeof(Vertex), &first.position);
    const ZR::ScopedAttribute value(m_program->a_weight.location, 1, GL_FLOAT, sizeof(Vertex), &first.value);
    const ZR::ScopedAttribute color(m_program->a_color.location, 4, GL_UNSIGNED_BYTE, sizeof(Vertex), &first.color);
    // The first corner's texture serves the whole triple, and an incomplete triple at the end is
    // skipped: 7 corners give 2 draws.
    for (size_t corner = 0; corner + k_cornersPerSlice <= m_cornerTextures.size(); corner += k_cornersPerSlice)
    {
        if (!m_cornerTextures[corner])
            continue;
        m_cornerTextures[corner]->Bind(0);
        glDrawArrays(GL_TRIANGLES, GLint(corner), k_cornersPerSlice);
        ZR::RenderStats::Get().AddDrawCall();
    }
}

void DataSliceRenderer::SetColoring(RenderSchemes* schemes, const glm::mat4& colorMatrix) const
{
    RenderSchemes::Render* render = schemes ? schemes->GetCurrentRender() : nullptr;
    const auto enabled = [&](const char* option) { return render && render->IsOptionEnabled(option); };
    // COLORMAP wins if ZMAP is enabled too; without a current render the result is ChannelColors.
    const MapMode mapMode = enabled("COLORMAP") ? MapOfValue : enabled("ZMAP") ? MapOfHeight : ChannelColors;

    const ZR::Program& program = *m_program;
    program.SetUniform("u_texture", 0);
    program.SetUniform("u_colormap", int(VolumeUnit::ColorMap));
    program.SetUniform("u_mapMode", int(mapMode));
    program.SetUniform("u_gradMode", int(enabled("GRAD")));
    program.SetUniform("u_rgbaMode", int(enabled("COLORRGB")));
    // The matrix applies to channel colours only; the mapped modes get the identity.
    program.SetUniform("u_colorMatrix", render && mapMode == ChannelColors ? colorMatrix : glm::mat4(1));
    // The intensity uniforms then keep whatever values the program last had.
    if (!render)
        return;

    // While patches replace the volume, nothing else binds the palette.
    schemes->ApplyPaletteOrDefault();
    program.SetUniform("u_intensity_rgba", glm::vec4(ValueOrZero(render->FindVect3("Brightness")),
                                                     ValueOrZero(render->FindFloat("Brightness  Ch. 4"))));
    if (const auto* brightness = render->FindFloat("Brightness"))
        program.SetUniform("u_intensity", brightness->GetValue());
}
