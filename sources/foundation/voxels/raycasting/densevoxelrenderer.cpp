/*
 * Casts rays through voxel blocks into an off-screen target and blends the result over the
 * caller's framebuffer. A volume pass saves the caller's GL state, resamples the scene depth to
 * the target's size, takes one RayCastBlock call per block and finally draws the target back
 * through the screen grid. A slice pass leaves out the depth and the final draw. The saved state
 * lives in m_caller from BeginPass to EndPass, so a Begin call must precede its End call.
 * RayCastBlock reads the block's matrices, extent and occupied box from members, which must be set
 * before it.
 */
#include "foundation/voxels/raycasting/densevoxelrenderer.h"

#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "foundation/voxels/raycasting/screengrid.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
constexpr glm::ivec2 k_reducedTargetSize{512};
constexpr float k_highResFoveationScale = 0.75f;
constexpr int k_highResFoveationMinimum = 1024;

// An unknown mode changes nothing, so the blend state from before the call stays in force.
void ApplyBlendMode(int mode)
{
    const auto blend = [](GLenum equation, GLenum source, GLenum destination) {
        glEnable(GL_BLEND);
        glBlendEquation(equation);
        // Alpha keeps a source factor of one, so the target collects coverage: with AlphaBlending,
        // a source alpha of 0.5 over an empty pixel stores 0.5, where GL_SRC_ALPHA would store
        // 0.25.
        glBlendFuncSeparate(source, destination, GL_ONE, destination);
    };
    switch (mode)
    {
    case DenseVoxelRenderer::NoBlending:
        return glDisable(GL_BLEND);
    case DenseVoxelRenderer::MaximumBlending:
        return blend(GL_MAX, GL_ONE, GL_ONE);
    case DenseVoxelRenderer::AdditiveBlending:
        return blend(GL_FUNC_ADD, GL_ONE, GL_ONE);
    case DenseVoxelRenderer::AlphaBlending:
        return blend(GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    case DenseVoxelRenderer::PremultipliedBlending:
        return blend(GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
}

/// The part of the view that a box covers. Edges are cut at the near plane, behind which projection has no meaning.
ScreenGrid::Rectangle ProjectBox(const VolumeBox& box, const glm::mat4& toClip)
{
    constexpr float k_infinity = std::numeric_limits<float>::infinity();
    // Starts inside out, so that the first included point sets both limits. If the box lies wholly
    // behind the near plane, no point is included and the minimum stays above the maximum.
    ScreenGrid::Rectangle covered{glm::vec2(k_infinity), glm::vec2(-k_infinity)};
    const auto include = [&](const glm::vec4& clip) {
        covered.min = glm::min(covered.min, glm::vec2(clip) / clip.w);
        covered.max = glm::max(covered.max, glm::vec2(clip) / clip.w);
    };

    std::array<glm::vec4, 8> corners;
    for (int i = 0; i < 8; ++i)
        corners[i] = toClip * glm::vec4(box.Corner(i), 1);
    for (int i = 0; i < 8; ++i)
    {
        // The near plane in clip space is z = -w, so the sum is negative behind it. The negated
        // test below also skips a NaN.
        const float depth = corners[i].z + corners[i].w;
        if (!(depth >= 0))
            continue;
        include(corners[i]);
        // Flipping one bit of the index gives the neighbour along one edge. This relies on
        // VolumeBox::Corner using one bit for each axis.
        for (int axis : {1, 2, 4})
        {
            const glm::vec4& other = corners[i ^ axis];
            // With depths 3 and -1, the cut lies at 3 / (3 + 1) = 0.75 of the way to the other
            // corner. A crossing edge is cut once, from its front end, because corners behind the
            // plane are skipped above.
            if (const float otherDepth = other.z + other.w; otherDepth < 0)
                include(glm::mix(corners[i], other, depth / (depth - otherDepth)));
        }
    }
    return covered;
}

/// The length that opacities refer to. Were it a voxel, large volumes would be solid; were it a share of the volume,
/// their thin structures would vanish. It is the geometric mean of the two.
float OpticalUnit(const glm::vec3& voxelSize, const glm::vec3& volumeExtent)
{
    constexpr float k_share = 1.0f / 512;
    const float voxel = std::min({voxelSize.x, voxelSize.y, voxelSize.z});
    const float extent = std::max({volumeExtent.x, volumeExtent.y, volumeExtent.z});
    // With cubic voxels, a volume 512 voxels long gives a unit of one voxel, and one 2048 voxels
    // long gives the root of 2048 / 512, which is two voxels.
    return std::sqrt(voxel * extent * k_share);
}

/// Of the mask ids 1 to 16, and so on around.
std::span<const glm::vec3> MaskColors()
{
    // Built on the first call and kept, so the returned span stays valid after the function
    // returns.
    static const auto colors = [] {
        std::array<glm::vec3, 16> list;
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = GetPaletteColor(int(i) + 1) / 255.0f;
        return list;
    }();
    return colors;
}
} // namespace

RayCamera::RayCamera(const ZR::Camera& camera) : view(camera.GetViewMatrix()), projection(camera.GetProjectionMatrix())
{
}

/// What a pass changes and gives back.
struct DenseVoxelRenderer::CallerState
{
    CallerState()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_VIEWPORT, &viewport[0]);
        glGetIntegerv(GL_SCISSOR_BOX, &scissorBox[0]);
    }

    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    glm::ivec4 viewport{0};
    glm::ivec4 scissorBox{0};
    // These initialisers run before BeginPass disables the capabilities, so they hold what the
    // caller had set.
    bool scissor = glIsEnabled(GL_SCISSOR_TEST);
    bool sRGB = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    ZR::ScopedDepthMask depthMask{false};
};

DenseVoxelRenderer::DenseVoxelRenderer() = default;
DenseVoxelRenderer::~DenseVoxelRenderer() = default;

void DenseVoxelRenderer::Build(int16_t gridColumns, int16_t gridRows)
{
    // A small blank mask, so that there is a texture to bind before a real mask is uploaded.
    m_maskTexture.UploadLabels(Raster::ConstructEmpty(Raster::R16, glm::ivec3(4)));
    ResetScratchVolume(false);
    m_noise = ZR::TextureManager::GetInstance()->GetTexture("noise.pvr");

    const ZR::ScopedRenderTarget callerTarget;
    m_target.Create(k_reducedTargetSize.x, k_reducedTargetSize.y, false, true, true, false);
    m_depthTarget.Create(k_reducedTargetSize.x, k_reducedTargetSize.y);
    m_grid = std::make_unique<ScreenGrid>(glm::ivec2(gridColumns, gridRows));
    // Comes last because the distortion can be set only once the grid exists. It overrides an
    // earlier SetFoveated(false).
    SetFoveated(true);
}

void DenseVoxelRenderer::SetFoveated(bool on)
{
    m_foveated = on;
    if (m_grid)
        m_grid->SetDistortion(on ? ConfigManager::GetFloatVariable("voxelDistortionCoeff") : 1);
}

void DenseVoxelRenderer::SetWorldMatrices(const glm::mat4& inverseWorld, const glm::mat4& world)
{
    m_inverseWorld = inverseWorld;
    m_world = world;
}

bool DenseVoxelRenderer::ShowsMasksInEmptySpace() const
{
    return m_maskShowMode != MasksHidden && ConfigManager::GetBoolVariable("showThresholdedMasks");
}

void DenseVoxelRenderer::BeginVolumePass(const RayCamera&, bool multisampled, const glm::ivec2& requestedSize)
{
    // Making a target binds textures, so the scene's depth must not be on the active unit.
    glActiveTexture(GL_TEXTURE0);
    const glm::ivec2 size = BeginPass(requestedSize);
    // Samples the scene's depth from the Depth unit, which is handed to the converted copy two
    // steps later. Binding the copy first would make the conversion read its own output.
    ConvertSceneDepth(multisampled, size);
    BeginRayCasting(size);
    m_depthTarget.BindTexture(VolumeUnit::Depth);
    if (!GetMaskDisabled())
        m_maskTexture.Bind(VolumeUnit::Mask);
}

void DenseVoxelRenderer::EndVolumePass()
{
    glBindTextureUnit(VolumeUnit::Mask, 0);
    // The caller's framebuffer must be back before the blit, which would otherwise read and write
    // the same texture.
    RestoreCallerTarget();
    ApplyBlendMode(m_blitBlendMode);

    const ZR::Program& program = *ZR::ShaderManager::GetInstance()->GetProgram("DVR/voxelBlit.fs", "DVR/voxelBlit.vs");
    program.Use();
    program.SetUniform("u_texture", 0);
    m_target.BindTexture(0);
    m_grid->Draw(program);
    EndPass();
}

void DenseVoxelRenderer::BeginSlicePass(const glm::ivec2& requestedSize) { BeginRayCasting(BeginPass(requestedSize)); }

void DenseVoxelRenderer::EndSlicePass()
{
    // The image stays in m_target, where GetRayCastTarget gives access to it until another pass
    // clears it.
    RestoreCallerTarget();
    if (m_caller->sRGB)
        glEnable(GL_FRAMEBUFFER_SRGB);
    EndPass();
}

glm::ivec2 DenseVoxelRenderer::BeginPass(const glm::ivec2& requestedSize)
{
    // The old state must be gone before the new one is made. Plain assignment would construct the
    // new state first and destroy the old one after it, so the old depth mask guard would act
    // last.
    m_caller.reset();
    m_caller = std::make_unique<CallerState>();
    // The scissor test has to be off because it would also restrict the clears of the pass's own
    // targets.
    for (GLenum capability : {GL_FRAMEBUFFER_SRGB, GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST})
        glDisable(capability);

    glm::ivec2 size =
        requestedSize == glm::ivec2(0) ? glm::ivec2(m_caller->viewport.z, m_caller->viewport.w) : requestedSize;
    if (m_foveated)
    {
        // The minimum applies to width and height separately: a viewport of 2000 by 1200 scales to
        // 1500 by 900 and becomes 1500 by 1024. Without high resolution foveation the requested
        // size has no influence.
        const glm::ivec2 scaled = glm::vec2(size) * k_highResFoveationScale;
        size = ConfigManager::GetBoolVariable("highResFoveation") ? glm::max(scaled, k_highResFoveationMinimum)
                                                                  : k_reducedTargetSize;
    }
    // A viewport can be zero wide or high, but a target needs at least one pixel a side.
    size = glm::max(size, 1);
    m_target.Resize(size.x, size.y);
    return size;
}

void DenseVoxelRenderer::ConvertSceneDepth(bool multisampled, const glm::ivec2& size)
{
    m_depthTarget.Resize(size.x, size.y);
    m_depthTarget.Bind();
    glViewport(0, 0, size.x, size.y);
    // Pixels that the grid leaves uncovered keep the far end of the depth range.
    constexpr GLfloat k_farthest[] = {1, 1, 1, 1};
    glClearBufferfv(GL_COLOR, 0, k_farthest);

    const ZR::Program& program = *ZR::ShaderManager::GetInstance()->GetProgram(
        multisampled ? "DVR/depthBlitMS.fs" : "DVR/depthBlit.fs", "DVR/depthBlit.vs");
    program.Use();
    program.SetUniform("u_texture", int(VolumeUnit::Depth));
    // The caller may be drawing to a part of a larger framebuffer, so the lookup needs the
    // viewport's offset as well as its size.
    program.SetUniform("u_origin", glm::vec2(m_caller->viewport));
    program.SetUniform("u_size", glm::vec2(m_caller->viewport.z, m_caller->viewport.w));
    // Depth goes through the same grid as the rays, so a pixel of the depth target belongs to the
    // same pixel of the ray target, even with foveation on.
    m_grid->Draw(program);
}

void DenseVoxelRenderer::BeginRayCasting(const glm::ivec2& size)
{
    m_target.Bind();
    glViewport(0, 0, size.x, size.y);
    constexpr GLfloat k_noLight[] = {0, 0, 0, 0};
    glClearBufferfv(GL_COLOR, 0, k_noLight);
    ApplyBlendMode(m_rayCastBlendMode);
    m_noise->Bind(VolumeUnit::Noise);
}

void DenseVoxelRenderer::RestoreCallerTarget()
{
    const CallerState& caller = *m_caller;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, caller.drawFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, caller.readFramebuffer);
    glViewport(caller.viewport.x, caller.viewport.y, caller.viewport.z, caller.viewport.w);
    glScissor(caller.scissorBox.x, caller.scissorBox.y, caller.scissorBox.z, caller.scissorBox.w);
    if (caller.scissor)
        glEnable(GL_SCISSOR_TEST);
}

void DenseVoxelRenderer::EndPass()
{
    // Ends the scope of the depth mask, so it must follow the last draw and the last use of the
    // saved state.
    m_caller.reset();
    glEnable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
}

void DenseVoxelRenderer::BindRayCastTarget() { m_target.BindTexture(VolumeUnit::Target); }

void DenseVoxelRenderer::RayCastBlock(const RayCamera& camera, ZR::Program* program, const glm::vec3& headPositionWorld)
{
    // Without a usable program the block is left out, and the target keeps what earlier blocks
    // wrote.
    if (!program || !program->IsLinked())
        return;
    program->Use();
    SetViewUniforms(*program, camera, headPositionWorld);
    SetLookUniforms(*program);
    SetClippingUniforms(*program);

    // Unless the program can fetch its own pixel, it samples what the previous block wrote to this same target.
    if (program->u_texture.IsActive())
        glTextureBarrier();

    // Fractions become object coordinates around the block's centre: with an extent of 2, a
    // minimum of 0.25 becomes (0.25 - 0.5) * 2 = -0.5.
    const VolumeBox occupied{(m_occupiedBox.min - 0.5f) * m_blockExtent, (m_occupiedBox.max - 0.5f) * m_blockExtent};
    m_grid->Draw(*program, ProjectBox(occupied, camera.projection * camera.view * m_world), m_target.GetSize());
}

void DenseVoxelRenderer::SetViewUniforms(const ZR::Program& program, const RayCamera& camera,
                                         const glm::vec3& headPosition) const
{
    // Inverted in double precision, so that the rays of neighbouring blocks meet.
    const glm::dmat4 objectToView = glm::dmat4(camera.view) * glm::dmat4(m_world);
    program.SetUniform("u_IWVP", glm::mat4(glm::inverse(glm::dmat4(camera.projection) * objectToView)));
    program.SetUniform("u_cameraTransform", glm::mat4(glm::inverse(objectToView)));
    program.SetUniform("u_View", camera.view);
    program.SetUniform("u_W", m_world);
    program.SetUniform("u_IW", m_inverseWorld);
    // The mean length of the three axes serves as a single scale: axes scaled by 1, 2 and 3 give
    // 2.
    program.SetUniform("u_scale", (glm::length(m_world[0]) + glm::length(m_world[1]) + glm::length(m_world[2])) / 3);

    program.SetUniform("u_map", m_blockExtent * 0.5f);
    program.SetUniform("u_occupiedMin", m_occupiedBox.min);
    program.SetUniform("u_occupiedMax", m_occupiedBox.max);
    program.SetUniform("u_headPosition", glm::vec3(m_inverseWorld * glm::vec4(headPosition, 1)));
    program.SetUniform("u_headClippingRadius", ConfigManager::GetFloatVariable("headClippingRadius"));
    program.SetUniform("u_distanceFade", int(ConfigManager::GetBoolVariable("distanceFade")));
}

void DenseVoxelRenderer::SetLookUniforms(const ZR::Program& program) const
{
    // A sampler's place in this list is its texture unit, so the order must agree with the
    // VolumeUnit values that textures are bound to.
    static constexpr const char* k_samplersByUnit[] = {"u_voxels", "u_voxelsG",  "u_noise", "u_texture",
                                                       "u_depth",  "u_colormap", "u_mask",  "u_valueMap"};
    for (int unit = 0; unit < int(std::size(k_samplersByUnit)); ++unit)
        program.SetUniform(k_samplersByUnit[unit], unit);

    program.SetUniform("u_colorMatrix", m_colorMatrix);
    program.SetUniform("u_opticalUnit", OpticalUnit(m_voxelSize, m_volumeExtent));

    program.SetUniform("u_maskType", GetMaskDisabled() ? 1.0f : 0.0f);
    program.SetUniform("u_maskColors", MaskColors());
    program.SetUniform("u_maskBlank", ShowsMasksInEmptySpace() ? 1.0e-11f : 0.0f);
    program.SetUniform("u_fillCarved", m_maskShowMode);
    program.SetUniform("u_overlapMask", int(GetUseBitMasks()));
    program.SetUniform("u_overlapMaskID", uint32_t(m_selectedLabel));
    program.SetUniform("u_selectedMaskID", uint32_t(m_highlightedID));
    // Swings between 0 and 1 at four radians a second, so one pulse takes about 1.57 seconds.
    program.SetUniform("u_time", (std::sin(4 * m_time) + 1) * 0.5f);
}
