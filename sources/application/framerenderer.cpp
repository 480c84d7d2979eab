/*
 * Draws a frame for the window and the viewing device, and renders pictures off screen for
 * captures. DrawAll first prepares the interface textures, lets the capture manager do its
 * off-screen work, then draws the eyes and last the overlay of the window. Eye views and captures
 * go through the same scene renderer, which relies on the camera and world transform being set up
 * beforehand. DrawOffScreen, ReadWindow and WriteCubeMap share one off-screen target, so a picture
 * must be read before the next one is made.
 */
#include "application/framerenderer.h"

#include "application/monitorlaser.h"
#include "application/volumepass.h"
#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/tablet.h"
#include "hud/hud.h"
#include "interactiveobject/spheres/primativemeshrenderer.h"
#include "keyframes/keyframemanager.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "qzapplication.h"
#include "room/roommanager.h"
#include "stage/dronecamera.h"
#include "stage/teleprompter.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgl/zrglcontext.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrshader/zrshader.h"
#include "zrframework/zrtextengine/textengine.h"

#include <optional>
#include <vector>

namespace
{
constexpr float k_desktopFov = 60;
constexpr int k_eyeSamples = 16;
constexpr int k_overlayDPI = 92;
constexpr int k_cubeMapSize = 512;

ZR::ScreenBufferSizes ToBufferSizes(glm::ivec2 size) { return {size.x, size.y, size.x, size.y}; }

/// The desktop viewer's head: it pitches with the camera, while the world transform carries its heading.
glm::mat4 GetDesktopEyeRotation(const glm::vec3& direction)
{
    // For a unit direction this is the cosine of the pitch. Looking level gives z = 0 and level =
    // 1, and the matrix takes the eye's forward axis -z to +y and its up axis +y to +z. Looking
    // straight down gives z = -1 and level = 0, which is the identity.
    const float level = glm::length(glm::vec2(direction));
    return glm::mat3(1, 0, 0, 0, -direction.z, level, 0, -level, -direction.z);
}

/// Copies stored values, with no sRGB conversion either way.
void Blit(glm::ivec2 from, glm::ivec2 to, GLenum filter)
{
    const ZR::ScopedCapability raw(GL_FRAMEBUFFER_SRGB, false);
    glBlitFramebuffer(0, 0, from.x, from.y, 0, 0, to.x, to.y, GL_COLOR_BUFFER_BIT, filter);
}

/// The drone films the presenter's head, which a live view clips away.
class ScopedHeadClippingOff
{
public:
    // The list is taken once and kept, so the destructor restores the very volumes that were
    // changed. They must stay open while this object lives, as only pointers are held.
    explicit ScopedHeadClippingOff(const Core& core) : m_volumes(GetOpenVolumes(*core.GetProjectHost()))
    {
        for (VoxelProject* volume : m_volumes)
        {
            m_wasOn.push_back(volume->GetOctree()->GetUseHeadClipping());
            volume->GetOctree()->SetUseHeadClipping(false);
        }
    }
    ~ScopedHeadClippingOff()
    {
        for (size_t i = 0; i < m_volumes.size(); ++i)
            m_volumes[i]->GetOctree()->SetUseHeadClipping(m_wasOn[i]);
    }
    ScopedHeadClippingOff(const ScopedHeadClippingOff&) = delete;
    ScopedHeadClippingOff& operator=(const ScopedHeadClippingOff&) = delete;

private:
    std::vector<VoxelProject*> m_volumes;
    // Runs parallel to the volumes: entry i is the setting that volume i had before.
    std::vector<bool> m_wasOn;
};

bool IsPossibleTargetSize(glm::ivec2 size)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // Both sides must be at least 1 and within the driver's texture limit, which is asked for on
    // each call and therefore needs a current GL context.
    const bool possible = std::min(size.x, size.y) > 0 && std::max(size.x, size.y) <= largest;
    if (!possible)
        Print(LogError, "Cannot render a picture of %d x %d pixels.", size.x, size.y);
    return possible;
}

// Expects three bytes per pixel. Width and height are stored in 16 bits, low byte first, so 512 is
// written as 0 and 2. The final zero of the 18-byte header puts the origin at the bottom left,
// which matches the row order that GL reads back, so no flip is needed.
std::string EncodeTga(const Raster& rgb)
{
    constexpr char k_trueColor = 2, k_bitsPerPixel = 24;
    const glm::ivec3 size = rgb.GetSize();
    std::string file{0, 0, k_trueColor, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    file += {char(size.x), char(size.x >> 8), char(size.y), char(size.y >> 8), k_bitsPerPixel, 0};
    for (int y = 0; y < size.y; ++y)
    {
        // Exactly the row's pixels are copied, so padding at the end of a row does not reach the
        // file. The format wants blue first.
        for (const glm::u8vec3 pixel : std::span(rgb.Row<glm::u8vec3>(y), size.x))
            file += {char(pixel.b), char(pixel.g), char(pixel.r)};
    }
    return file;
}

/// The scale bar of a capture measures the loaded project; without one there is no bar.
void MeasureScaleBar(const Core& core)
{
    HUD& hud = *core.GetHUD();
    if (const BaseProject* project = core.GetProject())
        hud.UpdateScaleBar(*project->GetTransformation(), project->GetProjectUnit());
    else
        hud.ClearScaleBar();
}
} // namespace

FrameRenderer::FrameRenderer(qzApplication& app, Core& core, ZR::CameraFreeFlightController& freeFlight)
    : m_app(app), m_core(core), m_scene(app, core, freeFlight)
{
    // Each use resizes them, and a run that captures nothing should not hold two full-size targets.
    m_offScreenTarget.Create(1, 1, true, false, true, true);
    m_multisampleTarget.CreateMultisample(1, 1, true, false, true, true);
}

void FrameRenderer::SetVRViewportSize(const ZR::ScreenBufferSizes& sizes)
{
    m_core.GetMenuStateMachine()->SetViewportSize(sizes);
}

void FrameRenderer::DrawAll()
{
    ZR::FrameBuffer::Unbind();
    glViewport(0, 0, m_screenSizes.m_framebufferWidth, m_screenSizes.m_framebufferHeight);
    ClearTarget();

    PreDrawGUI();
    m_core.GetCaptureManager()->DoOffScreenRender(&m_app);
    m_core.GetHUD()->DrawInWorld();

    // A minimised window has nothing to show, but a headset still needs its frames.
    if (!m_iconified || m_core.GetVRSelector()->ShouldUseVirtualDisplay())
    {
        DrawThroughDevice();
        m_core.GetCaptureManager()->OnScreenRenderDone(&m_app);
    }
    if (!m_iconified)
        DrawMonitorOnly();

    glEnable(GL_FRAMEBUFFER_SRGB);
    CheckGLError(false);
    ZR::Program::s_currentProgram = ZR::Program::k_none;
}

void FrameRenderer::PreDrawGUI()
{
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour blends as usual while alpha adds up, because these textures are blended again later.
    // A half transparent layer on an empty texture must store an alpha of 0.5; the colour factors
    // would store 0.5 * 0.5 = 0.25 and make it too faint.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);

    m_core.GetTeleprompter()->DrawToTexture();
    m_core.GetMenuStateMachine()->PreDrawGUI();
    m_core.GetMenuStateMachine()->PreDrawMirror();
    m_core.GetHUD()->PreDrawGUI();
    m_core.GetTablet()->RenderScreen();
}

void FrameRenderer::DrawThroughDevice()
{
    const std::shared_ptr device = m_core.GetVRSelector()->GetVR();
    device->SetScreenBufferSizes(m_screenSizes);

    // Done once ahead of the loop, since the patches serve every eye of the frame.
    for (VoxelProject* volume : GetOpenVolumes(*m_core.GetProjectHost()))
        volume->GetOctree()->RenderOrthogonalPatches();
    for (int eye = 0; eye < device->GetEyeCount(); ++eye)
        DrawEye(*device, eye);

    // Follows the loop because DrawEye writes the tracked position; the pose sent is the one that
    // the last eye left in the world transform.
    ShareHeadPose();
    // While the drone films, the window shows its view (drawn with the capture) instead of the headset's.
    const bool showsDroneView =
        m_core.GetDroneCamera()->GetIsDroneEnabled() && !m_core.GetKeyFrameManager()->GetIsCapturing();
    device->SubmitFrame(showsDroneView ? ZR::ScreenBufferSizes{} : m_screenSizes);
}

// The order matters: viewport, field of view and world transform are set from the eye's parameters
// before the scene is drawn, and the resolve must come after it. The camera and transform are
// shared, so they keep this eye's values until the next one overwrites them.
void FrameRenderer::DrawEye(ZR::VR::IDevice& device, int eye)
{
    ZR::VR::EyeParameters parameters;
    device.GetEyeParameters(eye, parameters);
    SetVRViewportSize(ToBufferSizes(parameters.size));
    SetFOV(parameters);
    // Precedes the queries for the depth texture and the multisampled state, so that both describe
    // the target about to be drawn to.
    device.UpdateMultisampling();

    const ZR::Camera& camera = *m_core.GetCamera();
    const bool inHeadset = m_core.GetVRSelector()->ShouldUseVirtualDisplay();
    ZR::VRWorldTransform& world = *m_core.GetVRWorldTransform();
    world.SetRoomMatrix(inHeadset ? parameters.rotation : GetDesktopEyeRotation(camera.GetDirection()));
    world.SetTrackedPosition(parameters.position);

    const uint32_t depthTexture = device.GetEyeDepthTexture(eye);
    device.BindEyeTarget();
    m_scene.NonGUIDraw({parameters.size, depthTexture, device.IsMultisampled(), false, k_desktopFov});

    // This setting only picks the kind of resolve; whether the scene is drawn as multisampled is
    // the device's own answer above.
    if (ConfigManager::GetBoolVariable("MSAA"))
        device.ResolveEyeMultisampled(eye, k_eyeSamples);
    else
        device.ResolveEye(eye);
    // Kept for each eye, because the camera holds just one projection and the next eye replaces
    // it.
    m_core.GetMonitorLaser()->SetEyeProjection(eye, camera.GetProjectionMatrix());
}

void FrameRenderer::SetFOV(const ZR::VR::EyeParameters& eye)
{
    ZR::Camera& camera = *m_core.GetCamera();
    camera.SetExtents(eye.tanLeft, eye.tanRight, eye.tanUp, eye.tanDown);
    // The tangents are positive on both sides of the view axis, so their angles add up to the
    // vertical field of view. An eye 1000 pixels high with both tangents 1 spans 1.571 radians,
    // about 637 pixels per radian.
    camera.SetPixelsPerRadian(float(eye.size.y) / (std::atan(eye.tanUp) + std::atan(eye.tanDown)));
}

void FrameRenderer::ShareHeadPose()
{
    const ZR::VRWorldTransform& world = *m_core.GetVRWorldTransform();
    glm::mat4 head = world.GetMatrix();
    // Keeps the orientation of the world matrix but replaces its translation with the head's
    // position.
    head[3] = glm::vec4(world.GetHeadPosition(), 1);
    m_core.GetMultiplayerClient()->UpdateHeadTransform(head);
}

// DrawAll does not call this. It belongs after the last view of a frame, because eyes and captures
// draw the same gathered geometry; clearing it between them would leave the later views without
// it.
void FrameRenderer::ForgetFrameGeometry()
{
    m_core.GetGeometryRenderer()->Reset(false);
    m_core.GetInstancedMeshRenderer()->Clear();
    m_core.GetRoom()->SetHighlightedChair(false, glm::mat4(1));
    for (VoxelProject* volume : GetOpenVolumes(*m_core.GetProjectHost()))
    {
        volume->ResetDataSliceRenderer();
        volume->GetDrawingManager()->ClearGeometry();
    }
}

void FrameRenderer::DrawMonitorOnly()
{
    const glm::ivec2 size(m_screenSizes.m_framebufferWidth, m_screenSizes.m_framebufferHeight);
    ZR::FrameBuffer::Unbind();
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The overlay is laid out in window pixels, whereas the views drawn before it may have used
    // other sizes.
    TextEngine::GetInstance().SetScreenSize(size);
    TextEngine::GetInstance().SetDPI(k_overlayDPI, k_overlayDPI);
    m_core.GetVRSelector()->Draw();
}

// On success the finished picture is left bound as a texture, ready for ReadBoundTexture. On false
// nothing was drawn or resized, and whatever was bound before is still bound.
bool FrameRenderer::DrawOffScreen(glm::ivec2 size, float fov)
{
    if (!IsPossibleTargetSize(size))
        return false;

    const ScopedUnfoveated evenly(m_core);
    const bool isDroneView = m_core.GetDroneCamera()->GetIsDroneEnabled();
    // Optional, so that the clipping stays off until the function returns. A plain local inside
    // the if would restore it before the scene is drawn.
    std::optional<ScopedHeadClippingOff> unclipped;
    if (isDroneView)
        unclipped.emplace(m_core);
    const bool multisampled = !isDroneView && ConfigManager::GetBoolVariable("useMSAA");
    m_offScreenTarget.Resize(size.x, size.y);
    if (multisampled)
        m_multisampleTarget.ResizeMultisample(size.x, size.y);
    if (ConfigManager::GetBoolVariable("renderScaleBar"))
        MeasureScaleBar(m_core);

    const ZR::FrameBuffer& target = multisampled ? m_multisampleTarget : m_offScreenTarget;
    target.Bind();
    m_scene.NonGUIDraw({size, target.m_depthTexture->GetName(), multisampled, true, fov});
    // A multisampled texture cannot be read back directly, so its samples are merged into the
    // plain target. Such a blit allows no scaling, which is why both targets were given the same
    // size.
    if (multisampled)
    {
        m_multisampleTarget.BindForReading();
        m_offScreenTarget.BindForDrawing();
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (isDroneView)
        ShowInWindow(m_offScreenTarget);

    ZR::FrameBuffer::Unbind();
    m_offScreenTarget.BindTexture(0);
    return true;
}

/// The drone's view takes the window's place of the headset's mirror.
void FrameRenderer::ShowInWindow(const ZR::FrameBuffer& target) const
{
    const glm::ivec2 window(m_screenSizes.m_framebufferWidth, m_screenSizes.m_framebufferHeight);
    target.BindForReading();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Copies pixel for pixel from the lower left corner; a larger picture is cropped, not shrunk
    // to fit.
    Blit(window, window, GL_NEAREST);
}

Raster FrameRenderer::ReadWindow(glm::ivec2 size, bool alpha)
{
    if (!IsPossibleTargetSize(size))
        return {};

    m_offScreenTarget.Resize(size.x, size.y);
    // Makes the window the source of the read; the next call then changes only the destination.
    ZR::FrameBuffer::Unbind();
    m_offScreenTarget.BindForDrawing();
    // The window is stretched to the requested size, so a different aspect ratio distorts the
    // picture.
    Blit({m_screenSizes.m_framebufferWidth, m_screenSizes.m_framebufferHeight}, size, GL_LINEAR);
    ZR::FrameBuffer::Unbind();
    m_offScreenTarget.BindTexture(0);
    return ReadBoundTexture(size, alpha);
}

void FrameRenderer::WriteCubeMap()
{
    const struct
    {
        const char* file;
        // The two faces along y need an up vector of their own, since (0, 1, 0) would be parallel
        // to their view direction and leave the camera's roll undefined.
        glm::vec3 up, direction;
    } faces[] = {{"xp.tga", {0, 1, 0}, {1, 0, 0}},   {"xn.tga", {0, 1, 0}, {-1, 0, 0}},
                 {"yp.tga", {0, 0, -1}, {0, -1, 0}}, {"yn.tga", {0, 0, 1}, {0, 1, 0}},
                 {"zp.tga", {0, 1, 0}, {0, 0, 1}},   {"zn.tga", {0, 1, 0}, {0, 0, -1}}};

    const glm::ivec2 size(k_cubeMapSize);
    m_offScreenTarget.Resize(size.x, size.y);
    // A copy, so the live camera keeps its position and field of view.
    ZR::Camera camera = *m_core.GetCamera();
    camera.SetPosition({0, 0, 1.5f});
    // Six square views of 90 degrees meet exactly at their edges and cover every direction.
    camera.SetFieldOfView(90, 1);
    for (const auto& face : faces)
    {
        camera.SetUp(face.up);
        camera.SetDirection(face.direction);
        camera.UpdateProjection();

        m_offScreenTarget.Bind();
        m_scene.DrawRoomAlone(camera, size);
        ZR::FrameBuffer::Unbind();
        m_offScreenTarget.BindTexture(0);
        // The names are relative, so the files land in the current working directory. The read has
        // to happen inside the loop, because the next face overwrites the target.
        ZR::ReplaceFile(fs::absolute(face.file), EncodeTga(ReadBoundTexture(size, false)));
    }
}

Raster ReadBoundTexture(glm::ivec2 size, bool alpha)
{
    glActiveTexture(GL_TEXTURE0);
    glm::ivec2 actual(0);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &actual.x);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &actual.y);
    // GL writes the whole texture whatever size was asked for, so a larger one would run past the
    // buffer allocated below. The zero test catches the case of no texture, which reports 0 x 0
    // and would match an empty request.
    if (actual != size || size.x == 0)
    {
        Print(LogError, "Cannot grab %d x %d pixels from a texture of %d x %d.", size.x, size.y, actual.x, actual.y);
        return {};
    }

    Raster picture = Raster::ConstructEmpty(alpha ? Raster::RGBA8 : Raster::RGB8, {size, 1});
    // Rows are padded to a multiple of four bytes: five RGB pixels take 15 bytes and occupy 16.
    // The raster's rows must be spaced the same way, or the picture comes out skewed.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, picture.GetData());
    return picture;
}
