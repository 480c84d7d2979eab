/*
 * Ray casts blocks one at a time. DrawVolume narrows the caller's list by distance and view,
 * prepares one program for the pass and hands the blocks with something visible to DrawBlock.
 * RenderSlice uses the same DrawBlock with another program and leaves its picture in the
 * renderer's own target, from which RenderPatches copies three images in turn. The pass and the
 * program must be set up before the first DrawBlock, which sets what differs from block to block.
 * Level value maps join the volume pass once they are measured.
 */
#include "foundation/voxels/octree/volumepainter.h"

#include "foundation/voxels/raycasting/dataslicerenderer.h"
#include "zrframework/zrgl/zrgl.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
using Render = RenderSchemes::Render;

/// In world units from the head.
constexpr float k_farthestBlock = 7;

constexpr glm::ivec2 k_sliceSize{512};
constexpr VolumeBox k_wholeBlock{glm::vec3(0), glm::vec3(1)};

/// A patch lies in the plane of columns 0 and 2.
constexpr glm::mat3 k_patchOrientations[] = {
    {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, -1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, -1, 0}};

/// To either side, as a share of its size.
constexpr float k_patchDepth = 0.01f;

template <class Parameter, class T>
T ValueOr(const Parameter* parameter, const T& neutral)
{
    return parameter ? parameter->GetValue() : neutral;
}
} // namespace

glm::vec3 VolumePainter::EyeOf(const RayCamera& camera) const
{
    return m_context.transformation->WorldToLocal(glm::inverse(glm::dmat4(camera.view))[3]);
}

void VolumePainter::DrawVolume(const RayCamera& camera, uint32_t depthTexture, bool multisampled,
                               std::vector<TreeNode> nodes, bool stream)
{
    DenseVoxelRenderer& renderer = *m_context.renderer;
    const Render& render = *m_context.GetRender();
    const bool emits = render.IsOptionEnabled("EMISSION") || render.IsOptionEnabled("IMPROVED_EMISSION_MODEL");
    renderer.SetRayCastBlendMode(DenseVoxelRenderer::NoBlending);
    renderer.SetBlitBlendMode(emits ? DenseVoxelRenderer::AlphaBlending : DenseVoxelRenderer::PremultipliedBlending);

    const glm::vec3 head = m_context.transformation->WorldToLocal(m_context.GetHeadPosition());
    // The limit is in world units and the boxes are in object units: at a scale of 2, blocks from
    // 3.5 object units on are dropped. The order of the rest is kept, as drawing relies on it.
    const float reach = k_farthestBlock / m_context.transformation->GetScale();
    std::erase_if(nodes, [&](const TreeNode& node) { return node.box.DistanceTo(head) >= reach; });
    DropUnseen(nodes, camera);

    glBindTextureUnit(VolumeUnit::Depth, depthTexture);
    renderer.BeginVolumePass(camera, multisampled && depthTexture != 0, {0, 0});
    ZR::Program& program = PrepareVolumeProgram();

    const bool showsMasks = render.IsOptionEnabled("ROI");
    const bool showsEverything = showsMasks && renderer.ShowsMasksInEmptySpace();
    const glm::vec4 lowestVisible = render.GetDisplay().GetLowestVisible();
    UploadValueMaps();
    const auto draw = [&](const TreeNode& node) {
        // Looked up here and not before the pass, because a streamed block need not be resident
        // until its turn. The result is not checked, so this must run for resident blocks only.
        Occupancy& occupancy = *m_context.blocks.Find(node.id)->occupancy;
        const int level = m_context.tree.LevelOf(node.id);
        // The display's threshold applies to mapped values while occupancy is asked about stored
        // ones, so the threshold is first taken back through the level's map.
        const glm::vec4 lowestStored = m_valueMaps.Of(level).Invert(lowestVisible);
        const auto occupied = showsEverything ? k_wholeBlock : occupancy.GetOccupiedBox(lowestStored);
        if (!occupied)
            return;
        if (showsMasks)
            m_masks.BindFor(node.id);
        UseValueMap(program, level);
        DrawBlock(camera, program, node, *occupied);
    };
    if (stream)
    {
        for (int evicted : m_streamer.StreamThrough(nodes, draw))
            m_masks.Release(evicted);
    }
    else
        std::ranges::for_each(nodes, draw);

    renderer.EndVolumePass();
    // Emptying the units keeps the caller's depth and the last value map out of later draws.
    glBindTextureUnit(VolumeUnit::Depth, 0);
    glBindTextureUnit(VolumeUnit::ValueMap, 0);
}

// Fills the list once. It returns early until the levels are measured, and afterwards because a
// filled list marks the work as done. Until then UseValueMap finds no texture and has the levels
// drawn as stored.
void VolumePainter::UploadValueMaps()
{
    if (!m_valueMapTextures.empty() || !m_valueMaps.IsMeasured())
        return;
    m_valueMapTextures.resize(m_context.tree.GetHeight() + 1);
    for (int level = 0; level < int(m_valueMapTextures.size()); ++level)
    {
        const std::span<const glm::vec4> entries = m_valueMaps.Of(level).GetEntries();
        // The slot stays invalid, which UseValueMap takes as a level to be drawn as stored.
        if (entries.empty())
            continue;
        Raster table = Raster::ConstructUninitialized(Raster::RGBAF, {int(entries.size()), 1, 1});
        std::ranges::copy(entries, table.Row<glm::vec4>(0));
        m_valueMapTextures[level].UploadFixed(table, true);
    }
}

void VolumePainter::UseValueMap(ZR::Program& program, int level)
{
    const bool mapped = level < int(m_valueMapTextures.size()) && m_valueMapTextures[level].IsValid();
    if (mapped)
        m_valueMapTextures[level].Bind(VolumeUnit::ValueMap);
    // A zero end has the level drawn as stored. It must be sent for unmapped levels too, because
    // the uniform and the bound texture are still those of the block drawn before.
    program.SetUniform("u_valueMapEnd", mapped ? m_valueMaps.Of(level).GetEnd() : glm::vec4(0));
}

// Applies either the ray caster's colour map or the scheme's palette, and u_useRayColorMap tells
// the shader which. Without a ray caster the palette is used and the ray transform is the
// identity.
ZR::Program& VolumePainter::PrepareVolumeProgram()
{
    IRayProfileTarget* rays = m_context.host->GetRayCaster();
    const bool raysColour = rays && rays->UsesColourMap();
    if (raysColour)
        rays->UploadColourMapSlice();
    else
        m_context.schemes->ApplyPaletteOrDefault();
    // Binding a transfer function turns blending on, and blocks composite themselves.
    glDisable(GL_BLEND);

    Render& render = *m_context.GetRender();
    render.Apply();
    ZR::Program& program = render.GetShader();
    program.SetUniform("u_useHeadClipping", int(m_context.useHeadClipping));
    program.SetUniform("u_useRayColorMap", int(raysColour));
    program.SetUniform("u_rayTransform", rays ? rays->GetTransform() : glm::mat4(1));
    return program;
}

void VolumePainter::DropUnseen(std::vector<TreeNode>& nodes, const RayCamera& camera) const
{
    // The model matrix is part of the product, so the frustum lies in object space and node boxes
    // are tested without being transformed.
    const Frustum frustum(camera.projection * camera.view * m_context.transformation->GetCorrectedTransform());
    std::erase_if(nodes, [&](const TreeNode& node) { return !frustum.MayIntersect(node.box); });
}

void VolumePainter::DrawBlock(const RayCamera& camera, ZR::Program& program, const TreeNode& node,
                              const VolumeBox& occupied)
{
    const ResidentBlocks::Block& block = *m_context.blocks.Find(node.id);
    block.voxels.Bind(VolumeUnit::Voxels);
    block.cells.Bind(VolumeUnit::Occupancy);

    const VolumeBox volume = m_context.GetRoot().box;
    const VolumeBox inVolume = node.box.Within(volume);
    program.SetUniform("u_bbMin", inVolume.min);
    program.SetUniform("u_bbMax", inVolume.max);
    program.SetUniform("u_bbMinObj", node.box.min);
    program.SetUniform("u_bbMaxObj", node.box.max);

    const glm::vec3 centre = node.box.Centre();
    const ITransformation& transformation = *m_context.transformation;
    DenseVoxelRenderer& renderer = *m_context.renderer;
    // Moves the origin to the block's centre: with a centre of (3, 0, 0), the object point (3.5,
    // 0, 0) becomes (0.5, 0, 0). The two matrices must stay inverses of each other, and the cut
    // planes are given the same centre.
    renderer.SetWorldMatrices(glm::translate(glm::mat4(1), -centre) * transformation.GetInverseCorrectedTransform(),
                              glm::translate(transformation.GetCorrectedTransform(), centre));
    renderer.SetCutPlanes(m_context.cutPlanes.GetUsed(), centre);
    renderer.SetBlockExtent(node.box.Size());
    renderer.SetOccupiedBox(occupied);
    renderer.BindRayCastTarget();
    renderer.RayCastBlock(camera, &program, m_context.GetHeadPosition());
}

// Returns null without a slice render. Otherwise the result is the renderer's own target, which a
// later pass draws over, so copy it to keep it.
ZR::FrameBuffer* VolumePainter::RenderSlice(const RayCamera& camera, bool useBrightness)
{
    if (!m_context.schemes->GetSliceRender())
        return nullptr;
    DenseVoxelRenderer& renderer = *m_context.renderer;
    const bool wasFoveated = renderer.GetIsFoveatedEnabled();
    renderer.SetFoveated(false);
    renderer.SetRayCastBlendMode(DenseVoxelRenderer::NoBlending);
    renderer.BeginSlicePass(k_sliceSize);

    // The brightest value wins, so the order of the blocks does not matter.
    std::vector<TreeNode> nodes = m_streamer.CollectResident(glm::vec3(0));
    DropUnseen(nodes, camera);
    ZR::Program& program = PrepareSliceProgram(useBrightness);
    for (const TreeNode& node : nodes)
        DrawBlock(camera, program, node, k_wholeBlock);

    renderer.EndSlicePass();
    renderer.SetFoveated(wasFoveated);
    return &renderer.GetRayCastTarget();
}

/// The slice render's program with the current render's settings.
ZR::Program& VolumePainter::PrepareSliceProgram(bool useBrightness)
{
    Render& render = *m_context.GetRender();
    Render& sliceRender = *m_context.schemes->GetSliceRender();
    sliceRender.EnableOption("COLORRGB", render.IsOptionEnabled("COLORRGB"), false);
    sliceRender.Apply();

    ZR::Program& program = sliceRender.GetShader();
    Render::ForEachParameter(
        render, [&](const auto& parameter) { program.SetUniform(parameter.uniform, parameter.GetValue()); });
    const glm::vec4 brightness(ValueOr(render.FindVect3("Brightness"), glm::vec3(1)),
                               ValueOr(render.FindFloat("Brightness  Ch. 4"), 1.0f));
    program.SetUniform("u_intensity_rgba", useBrightness ? brightness : glm::vec4(1));
    // Comes after the copied parameters, so that it replaces an intensity taken from the current
    // render.
    if (!useBrightness)
        program.SetUniform("u_intensity", 1.0f);
    program.SetUniform("u_useZMap", render.IsOptionEnabled("ZMAP") ? 1.0f : 0.0f);
    // A slice shows the data as stored.
    program.SetUniform("u_valueMapEnd", glm::vec4(0));
    return program;
}

void VolumePainter::RenderPatches()
{
    DataSliceRenderer* slices = m_context.host->GetDataSliceRenderer();
    // Written so that a NaN size is refused as well. A size of zero would make the slab matrix
    // below singular.
    if (!slices || !(m_patches.size > 0))
        return;

    // RenderSlice changes the render target; this gives the caller's back on every way out, the
    // early return included.
    const ZR::ScopedRenderTarget callerTarget;
    const ZR::ScopedCapability plainCopy(GL_FRAMEBUFFER_SRGB, false);
    const glm::mat4 model = m_context.transformation->GetCorrectedTransform();
    const glm::vec3 centre = model * glm::vec4(m_patches.centre, 1);
    for (size_t i = 0; i < m_patchImages.size(); ++i)
    {
        // With identity transforms and a size of 0.5, the second patch gets right = (0, 0.25, 0)
        // and down = (0, 0, -0.25). These are half edges, and axes[1] is the patch's normal.
        const glm::mat3 axes =
            glm::mat3(model) * glm::mat3(m_patches.orientation) * k_patchOrientations[i] * m_patches.size;
        const glm::vec3 right = 0.5f * axes[0];
        const glm::vec3 down = -0.5f * axes[2];
        const glm::mat4 slab = glm::mat4x3(right, down, k_patchDepth * axes[1], centre);
        // The slab's inverse serves as the view, with an identity projection, so clip coordinates
        // from -1 to 1 span just the patch. For a size of 0.5 and an unscaled model, that is 0.005
        // in depth to either side.
        const ZR::FrameBuffer* slice = RenderSlice({glm::inverse(glm::dmat4(slab)), glm::mat4(1)}, false);
        if (!slice)
            return;

        ZR::FrameBuffer& image = m_patchImages[i];
        if (image.GetSize() != k_sliceSize)
            image.Create(k_sliceSize.x, k_sliceSize.y, false, true, true, false);
        glBlitNamedFramebuffer(slice->GetName(), image.GetName(), 0, 0, k_sliceSize.x, k_sliceSize.y, 0, 0,
                               k_sliceSize.x, k_sliceSize.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);

        slices->SetTexture(image.GetColorTexture());
        for (const glm::vec3& corner : {centre - right - down, centre + right - down, centre - right + down})
            slices->AddVertex(corner, 0, glm::ivec4(0));
        slices->CommitVertices();
    }
}
