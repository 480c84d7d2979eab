/*
 * Draws the lists that a GeometryRenderer has collected, using one shader program for each kind of
 * primitive. Painter looks the programs up once; Draw sets the common state, wraps the scene's
 * lists and matrices in a Passes object and runs the passes in a fixed order. Each pass activates
 * its program and sets the uniforms in Begin, points the attributes at the vertex or box list and
 * draws by index. Vertices and indices are read straight from the lists' memory, so these must not
 * change during a draw.
 */
#include "geometryrenderer/geometrypainter.h"

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrstats/renderstats.h"
#include "zrframework/zrtexture/zrtexture.h"

namespace
{
using Vertex = GeometryRenderer::Vertex;
using Box = GeometryRenderer::Box;
using TexturedPrimitive = GeometryRenderer::TexturedPrimitive;

// Neither struct may have padding: 12 bytes of position, 4 of size and 4 of colour for a vertex,
// 64 of matrix and 4 of colour for a box.
static_assert(sizeof(Vertex) == 20 && sizeof(Box) == 68);

// Unit length, halfway between the x and z axes.
constexpr glm::vec3 k_sunDirection(0.7071068f, 0.0f, 0.7071068f);
constexpr glm::vec3 k_skyDirection(0.0f, 0.0f, 1.0f);
constexpr float k_sunLuminance = 0.7f, k_skyLuminance = 0.3f, k_boxSkyLuminance = 0.7f;

// Takes the stages in pipeline order, whereas the shader manager wants the fragment stage first.
const ZR::Program& Load(const char* vertexStage, const char* geometryStage, const char* fragmentStage)
{
    return *ZR::ShaderManager::GetInstance()->GetProgram(fragmentStage, vertexStage, geometryStage);
}

void DrawIndices(GLenum mode, std::span<const uint32_t> indices, size_t primitiveCount)
{
    // The last argument is a real address only while no element buffer is bound, which
    // SetPassState ensures.
    glDrawElements(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    ZR::RenderStats::Get().AddDrawCall();
    ZR::RenderStats::Get().AddTriangles(static_cast<int>(primitiveCount));
}

/// The passes of one draw.
class Passes
{
public:
    Passes(const GeometryRenderer::Lists& lists, const glm::mat4& projection, const glm::mat4& view,
           const glm::mat4& model)
        : m_lists(lists), m_projection(projection), m_view(view), m_modelView(view * model)
    {
    }

    void DrawPlain(const ZR::Program& program, GLenum mode, std::span<const uint32_t> indices) const
    {
        // The test for emptiness also protects `front()` below, as an index implies at least one
        // vertex. A program that did not link draws nothing.
        if (indices.empty() || !Begin(program, k_skyLuminance))
            return;
        // Has to stay in scope until the draw call has been made.
        const VertexInput input(program, m_lists.vertices.front());
        // The statistics count one primitive for each index, or for each pair of indices when
        // drawing lines.
        DrawIndices(mode, indices, mode == GL_LINES ? indices.size() / 2 : indices.size());
    }

    /// `flagUniform` receives each primitive's flag.
    void DrawTextured(const ZR::Program& program, GLenum mode, const std::vector<TexturedPrimitive>& entries,
                      const char* flagUniform) const
    {
        if (entries.empty() || !Begin(program, k_skyLuminance))
            return;
        const VertexInput input(program, m_lists.vertices.front());
        const ZR::Program::UniformInfo flag = program.GetUniformInfo(flagUniform);
        program.u_texture.Set(0);
        glActiveTexture(GL_TEXTURE0);

        // A plane takes three consecutive entries, of which the first supplies the flag, rectangle
        // and texture; a billboard takes one. Each needs its own draw call because these values
        // can differ between primitives.
        const size_t corners = mode == GL_TRIANGLES ? 3 : 1;
        for (size_t first = 0; first < entries.size(); first += corners)
        {
            const TexturedPrimitive& entry = entries[first];
            flag.Set(int(entry.flag));
            program.u_textureTransform.Set(glm::vec4(entry.rectangle));
            BindClamped(entry.texture.get());
            // A plane's corners must be neighbours in the vertex list, as only the first entry's
            // index is read. For a billboard the span below passes on just the first of the three.
            const uint32_t indices[] = {entry.vertex, entry.vertex + 1, entry.vertex + 2};
            // Counted as two triangles, whether billboard or plane.
            DrawIndices(mode, std::span(indices, corners), 2);
        }
        BindClamped(nullptr);
    }

    void DrawBoxes(const ZR::Program& program) const
    {
        if (m_lists.boxIndices.empty() || !Begin(program, k_boxSkyLuminance))
            return;
        const Box& first = m_lists.boxes.front();
        // The box matrix travels as four column attributes under names meant for other data: three
        // axes, then the centre. The stride is a whole Box, so one index selects one box.
        const ZR::ScopedAttribute x(program.a_tangent.location, 4, GL_FLOAT, sizeof(Box), &first.matrix[0]);
        const ZR::ScopedAttribute y(program.a_binormal.location, 4, GL_FLOAT, sizeof(Box), &first.matrix[1]);
        const ZR::ScopedAttribute z(program.a_normal.location, 4, GL_FLOAT, sizeof(Box), &first.matrix[2]);
        const ZR::ScopedAttribute centre(program.a_pos.location, 4, GL_FLOAT, sizeof(Box), &first.matrix[3]);
        const ZR::ScopedAttribute color(program.a_color.location, 4, GL_UNSIGNED_BYTE, sizeof(Box), &first.color);
        // Counts two triangles for each box.
        DrawIndices(GL_POINTS, m_lists.boxIndices, 2 * m_lists.boxIndices.size());
    }

private:
    struct VertexInput
    {
        VertexInput(const ZR::Program& program, const Vertex& first)
            : position(program.a_pos.location, 3, GL_FLOAT, sizeof(Vertex), &first.position),
              size(program.a_weight.location, 1, GL_FLOAT, sizeof(Vertex), &first.size),
              color(program.a_color.location, 4, GL_UNSIGNED_BYTE, sizeof(Vertex), &first.color)
        {
        }

        ZR::ScopedAttribute position, size, color;
    };

    static void BindClamped(const ZR::Texture* texture)
    {
        // Wrapping is a property of the bound texture, so binding has to come first. Null binds
        // texture 0.
        glBindTexture(GL_TEXTURE_2D, texture ? texture->GetName() : 0);
        for (const GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            glTexParameteri(GL_TEXTURE_2D, axis, GL_CLAMP_TO_EDGE);
    }

    bool Begin(const ZR::Program& program, float skyLuminance) const
    {
        // Uniforms go to the program in use, so this must precede them.
        program.Use();
        program.u_WV.Set(m_modelView);
        program.u_P.Set(m_projection);
        program.SetUniform("u_IWV", glm::inverse(m_modelView));
        // The light directions are fixed in the world, so they are turned by the view alone; the
        // model matrix would make the light rotate with the object. The 3x3 part leaves out the
        // translation.
        program.SetUniform("u_sunDirectionWV", glm::mat3(m_view) * k_sunDirection);
        program.SetUniform("u_skyDirectionWV", glm::mat3(m_view) * k_skyDirection);
        program.SetUniform("u_sunLuminance", glm::vec3(k_sunLuminance));
        program.SetUniform("u_skyLuminance", glm::vec3(skyLuminance));
        return program.IsLinked();
    }

    const GeometryRenderer::Lists& m_lists;
    glm::mat4 m_projection, m_view, m_modelView;
};

void SetPassState()
{
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The stages drop hidden faces themselves, which also holds in a mirrored view.
    glDisable(GL_CULL_FACE);
    // With no buffers bound, attribute and index pointers are read as addresses in the program's
    // own memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
} // namespace

// Fetches the programs once and keeps them for later draws. Billboards and lit planes share a
// fragment stage, and so differ only in their geometry stage.
GeometryRenderer::Painter::Painter()
    : m_point(Load("GlowGeometry.vs", "GlowGeometryPoint.gs", "GlowGeometryPoint.fs")),
      m_line(Load("GlowGeometry.vs", "GlowGeometryLine.gs", "GlowGeometryLine.fs")),
      m_cylinder(Load("GlowGeometry.vs", "GlowGeometryCylinder.gs", "GlowGeometryCylinder.fs")),
      m_billboard(Load("GlowGeometry.vs", "GlowGeometryBillboard.gs", "GlowGeometryBillboard.fs")),
      m_plane(Load("GlowGeometry.vs", "GeometryPlane.gs", "GlowGeometryBillboard.fs")),
      m_sphere(Load("SWCVertexCommon.vs", "SWCSphere.gs", "SWCSphere.fs")),
      m_swcCylinder(Load("SWCVertexCommon.vs", "SWCCylinder.gs", "SWCCylinder.fs")),
      m_alphaPlane(Load("GlowGeometry.vs", "GeometryPlane.gs", "GlowGeometryBillboardAlpha.fs")),
      m_box(Load("BoxVertexCommon.vs", "Box.gs", "Box.fs"))
{
}

void GeometryRenderer::Painter::Draw(const Scene& scene) const
{
    const Lists& lists = scene.lists;
    const Passes passes(lists, scene.projection, scene.view, scene.model);
    // Tracings need an opacity and cut planes besides the common uniforms. The program is
    // activated here already because these are set before DrawPlain reaches Begin.
    const auto drawTracing = [&](const ZR::Program& program, GLenum mode, std::span<const uint32_t> indices) {
        if (indices.empty())
            return;
        program.Use();
        program.SetUniform("u_swcAlpha", scene.swcAlpha);
        program.SetUniform("u_planeCount", static_cast<int>(scene.cutPlanes.size()));
        program.SetUniform("u_planeList[0]", scene.cutPlanes);
        passes.DrawPlain(program, mode, indices);
    };

    SetPassState();
    drawTracing(m_sphere, GL_POINTS, lists.spheres);
    drawTracing(m_swcCylinder, GL_LINES, lists.swcCylinders);

    // From here on a fragment at the same depth as an earlier one is drawn too, so later passes
    // can cover surfaces they coincide with.
    glDepthFunc(GL_LEQUAL);
    passes.DrawPlain(m_line, GL_LINES, lists.lines);
    passes.DrawPlain(m_point, GL_POINTS, lists.points);
    passes.DrawPlain(m_cylinder, GL_LINES, lists.cylinders);
    passes.DrawTextured(m_billboard, GL_POINTS, lists.billboards, "u_isLit");
    passes.DrawTextured(m_plane, GL_TRIANGLES, lists.planes, "u_isLit");
    passes.DrawTextured(m_alphaPlane, GL_TRIANGLES, lists.alphaPlanes, "u_ignoreDepth");
    passes.DrawBoxes(m_box);
    // Undoes the disabling in SetPassState. The other settings, such as blending and the depth
    // function, stay as this draw left them.
    glEnable(GL_CULL_FACE);
}
