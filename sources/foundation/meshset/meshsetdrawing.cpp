// How a mesh set is drawn.

#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "foundation/voxels/octree/frustum.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeature.h"
#include "statesync/worldstate.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshader.h"

#include <algorithm>

namespace
{
constexpr glm::vec4 k_highlightColor{1, 0.6f, 0.02f, 1};
constexpr glm::vec4 k_labelReviewColor{0, 0, 0.7f, 1};

constexpr glm::ivec4 k_announcedBoxColor{158, 43, 17, 255};
constexpr float k_announcedBoxWidth = 0.002f;
constexpr float k_solidLine = -1;

bool IsInView(const SurfaceMesh& mesh, const Frustum& frustum)
{
    return frustum.MayIntersect({mesh.GetWorldBounds().min, mesh.GetWorldBounds().max});
}

/// From the name's FNV-1a hash, so that it is the same in every review.
glm::vec4 GetReviewColor(const SurfaceMesh& mesh)
{
    // The arithmetic is unsigned, so overflow wraps as the hash requires. The cast to `uint8_t`
    // below keeps letters above 127 from being sign-extended where `char` is signed.
    uint64_t hash = 0xCBF29CE484222325;
    for (const char letter : mesh.GetName())
        hash = (hash ^ uint8_t(letter)) * 0x100000001B3;
    // The palette counts to 255 and the shader's colour to 1. The mesh keeps its own opacity.
    return {GetPaletteColor(int32_t(hash)) / 255.0f, mesh.GetOpacity()};
}

/// Opaque meshes first; within each kind the farthest first.
std::pair<bool, float> GetDrawRank(const MeshSet::MeshPtr& mesh)
{
    // Anything but exactly 1 counts as translucent. As false sorts before true, those meshes
    // follow all opaque ones and blend over them.
    const bool isTranslucent = mesh->GetOpacity() != 1;
    const float distance = isTranslucent ? mesh->GetViewerDistanceToBox() : mesh->GetViewerDistanceToCentre();
    // Negated because sorting ascends: distances of 2 and 5 become -2 and -5, and the farther mesh
    // comes first. A NaN would compare false with everything and leave the sort without a valid
    // order, so it becomes 0.
    return {isTranslucent, std::isnan(distance) ? 0 : -distance};
}

void DrawSurface(SurfaceMesh& mesh, const ZR::Program& program, const glm::vec4& color, const glm::mat4& toWorld,
                 const glm::mat4& viewProjection)
{
    program.u_WVP.Set(viewProjection * toWorld);
    program.u_W.Set(toWorld);
    program.u_color.Set(color);
    program.SetUniform("u_hasColor", float(mesh.HasColors()));
    program.SetUniform("u_hasTexture", float(mesh.HasTexture()));

    // An opaque surface writes depth and needs no blending. A translucent one blends and leaves
    // the depth alone, so that it does not hide what is drawn behind it afterwards.
    const bool isOpaque = color.a == 1;
    isOpaque ? glDisable(GL_BLEND) : glEnable(GL_BLEND);
    glDepthMask(isOpaque);
    // A mirrored project turns its triangles over.
    glFrontFace(glm::determinant(glm::dmat3(toWorld)) < 0 ? GL_CW : GL_CCW);
    mesh.Draw(&program);
}
} // namespace

void MeshSet::SortForDrawing()
{
    // The modified meshes at the end are left out, because `AddMesh` and `ClearModifiedMeshes`
    // find them by their position. The count must not exceed the list's size, which `Update`
    // checks just before.
    std::ranges::sort(m_meshes.begin(), m_meshes.end() - m_modifiedCount, {}, GetDrawRank);
}

void MeshSet::DrawAnnouncedBoxes(GeometryRenderer* renderer) const
{
    // Names and boxes can arrive from other threads, so the lock is held for the whole loop.
    const std::lock_guard lock(m_mutex);
    for (const std::string& name : m_announced)
    {
        // A mesh may be announced by name alone; it has no box to draw until its bounds are known.
        if (const auto box = m_boxes.find(name); renderer && box != m_boxes.end())
        {
            // The box is placed by S B only, since the mesh's own transform is not known before it
            // arrives.
            renderer->DrawBox(nullptr, box->second.min, box->second.max, GetModelMatrix(), k_solidLine,
                              k_announcedBoxWidth, k_announcedBoxColor);
        }
    }
}

void MeshSet::SetLighting() const
{
    const ZR::Program& program = *m_meshProgram;
    // These uniforms stay with the program, so setting them once from the constructor is enough.
    // What changes between draws is in `SetPassUniforms`.
    program.Use();
    program.u_texture.Set(SurfaceMesh::k_materialUnit);
    program.u_rimlight.Set(0.0f);
    // Of unit length: 0.7071 squared, twice, is 1.
    program.SetUniform("u_sunDirection", glm::vec3(0.70710683f, 0, 0.70710683f));
    program.SetUniform("u_sunLuminance", glm::vec3(0.7f));
    program.SetUniform("u_skyLuminance", glm::vec3(0.3f));
}

void MeshSet::SetPassUniforms(const ZR::Camera& camera) const
{
    // In a session or narration everyone cuts at the shared distance; otherwise the local setting
    // applies.
    const float cutOffset = IsFollowingSession() ? GetServices().world->Values().meshCutDistance
                                                 : ConfigManager::GetFloatVariable("surfaceCutOffset");
    const ZR::Program& program = *m_meshProgram;
    program.u_eyePosition.Set(glm::vec3(camera.GetWorldMatrix()[3]));
    program.SetUniform("u_meshSetTransform", GetWorldTransform());
    // Multiplied by the project's scale, so that the offset grows and shrinks with the project:
    // 0.01 at a scale of 3 becomes 0.03.
    program.SetUniform("u_cutOffset", m_project.GetTransformation()->GetScale() * cutOffset);
    program.SetUniform("u_planeDirections", std::span<const glm::vec4>(m_planeDirections));
    program.SetUniform("u_planePoints", std::span<const glm::vec4>(m_planePoints));
    program.SetUniform("u_planeCount", m_planeCount);
    program.SetUniform("u_texLuminanceOff", float(!ConfigManager::GetBoolVariable("meshTexLuminanceOn")));
    program.SetUniform("u_specularOff", float(!ConfigManager::GetBoolVariable("shinySurfaces")));
}

void MeshSet::NonUIRender(ZR::Camera* camera)
{
    // The request is used up here even if there are no meshes or a review is on, so it cannot take
    // effect in some later draw.
    const bool showAll = std::exchange(m_isShowAllRequested, false) && !m_isReviewMode;
    if (m_meshes.empty())
        return;
    // Must come before any mesh's world transform is read, as these use the cached set-to-world
    // matrix.
    KeepUpWithProject();

    const ZR::ScopedCapability culling(GL_CULL_FACE, !ConfigManager::GetBoolVariable("renderMeshBackFaces"));
    const ZR::ScopedCapability depthTest(GL_DEPTH_TEST, true);
    const ZR::ScopedCapability blending(GL_BLEND, false);
    const ZR::ScopedDepthMask depthWrites(true);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_meshProgram->Use();
    SetPassUniforms(*camera);

    const bool colorByLabel = ConfigManager::GetBoolVariable("colorMeshesByLabel");
    const glm::mat4 viewProjection = camera->GetProjectionMatrix() * camera->GetViewMatrix();
    const Frustum frustum(viewProjection);
    for (const MeshPtr& mesh : m_meshes)
    {
        if (showAll)
            mesh->SetVisible(true);
        // In review mode the tag alone decides, and the visibility flag of a mesh is ignored. The
        // show-all step above comes first, so that it also reaches meshes out of view.
        if (!(m_isReviewMode ? IsUnderReview(*mesh) : mesh->IsVisible()) || !IsInView(*mesh, frustum))
            continue;

        glm::vec4 color(mesh->GetColor(), mesh->GetOpacity());
        // The label colour has an alpha of 1, so with that setting the meshes are drawn opaque
        // whatever their own opacity.
        if (m_isReviewMode)
            color = colorByLabel ? k_labelReviewColor : GetReviewColor(*mesh);
        if (color.a > 0)
            DrawSurface(*mesh, *m_meshProgram, color, GetMeshWorldTransform(mesh), viewProjection);
    }
    // `DrawSurface` sets the winding for each mesh, and the last may have been mirrored.
    // Counter-clockwise is GL's default.
    glFrontFace(GL_CCW);
}

void MeshSet::DrawHighlighted(ZR::Camera* camera)
{
    if (!GetHighlightedMesh())
        return;
    KeepUpWithProject();

    GLint depthFunction = GL_LEQUAL;
    // Saved because the caller's depth function is put back at the end.
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    // Every fragment passes, so the highlight covers what is in front of it. Switching the test
    // off instead would also stop the depth writes that the second pass below needs.
    glDepthFunc(GL_ALWAYS);
    const ZR::ScopedCapability culling(GL_CULL_FACE, false);
    const ZR::ScopedDepthMask depthWrites(true);

    const ZR::Program& program = *m_highlightProgram;
    program.Use();
    program.SetUniform("u_instanced", 0.0f);
    program.SetUniform("u_highlightColor", k_highlightColor);

    const glm::mat4 viewProjection = camera->GetProjectionMatrix() * camera->GetViewMatrix();
    const Frustum frustum(viewProjection);
    for (const MeshPtr& mesh : m_meshes)
    {
        if (!mesh->IsHighlighted() || !IsInView(*mesh, frustum))
            continue;
        program.u_WVP.Set(viewProjection * GetMeshWorldTransform(mesh));
        program.SetUniform("u_mode", 1.0f);
        mesh->Draw(&program);
        // A mesh with no opacity is not drawn later, so its highlight stays whole and the depth
        // beneath it is kept.
        if (GetManager().GetMeshOpacity(mesh) <= 0)
            continue;

        // Clears the depth under the mesh itself, which is drawn there later and leaves only an outline.
        glDepthRange(1, 1);
        program.SetUniform("u_mode", 0.0f);
        mesh->Draw(&program);
        // Back to the full range before the next mesh, whose highlight would otherwise be written
        // at the far plane too.
        glDepthRange(0, 1);
    }
    glDepthFunc(depthFunction);
}
