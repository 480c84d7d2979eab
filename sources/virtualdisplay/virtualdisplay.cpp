/*
 * Keeps one render target per view, has widgets rendered into it between Bind and UnBind, and then
 * draws the results around the user, at the hands or over the window. Update moves the clocks
 * (fade, growth, dedication) once per frame; Draw runs once for each eye and only reads them. Draw
 * also sets the display and wrist transforms that GetPanel applies, and rays are tested against
 * those same panels. Target sizes come from m_geometry, so code that changes it or the mode must
 * resize the views concerned. Before Init there is no painter, and resizing and drawing do
 * nothing.
 */
#include "virtualdisplay/virtualdisplay.h"

#include "application/sceneservices.h"
#include "configsettings/configmanager.h"
#include "interactiveobject/interactiveobject.h"
#include "virtualdisplay/displaypainter.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrtextengine/textengine.h"

#include <algorithm>
#include <utility>

using namespace DisplayView;

namespace
{
// Each divides the frame time to give a share of the whole: a frame of 0.01 s moves the transition
// by 0.01 / 0.5 = 0.02.
constexpr float k_transitionSeconds = 0.5f, k_fadeSeconds = 0.5f, k_radialGrowthSeconds = 0.2f;
constexpr float k_handleRadius = 0.1f;
constexpr glm::ivec2 k_curvedDpi(72);
// That is 12.5 by 8.33 inches. Pixels divided by this give the DPI at which the layout just fits.
constexpr glm::vec2 k_smallestLayoutInches = glm::vec2(900, 600) / 72.0f;

// Meant for the four radial views only: whatever is not a right one counts as hand 1.
int HandOf(int radialView) { return radialView == RightRadial || radialView == RemoteRightRadial ? 0 : 1; }
} // namespace

// A handle exists from the start, and SetHandleObject refuses null, so the other methods use
// m_handle without a check.
VirtualDisplay::VirtualDisplay() { SetHandleObject(std::make_shared<InteractivePoint>()); }

// Defined here because destroying the unique_ptr needs the complete DisplayPainter, which the
// header only declares.
VirtualDisplay::~VirtualDisplay() = default;

void VirtualDisplay::Init(const SceneServices& scene, ZR::EventManager* events, ZR::IMaterialFactory* materialFactory,
                          int columns, int rows, glm::vec2 panelSize, float panelAngle, glm::ivec2 dpi)
{
    m_world = scene.world;
    m_events = events;
    m_hostDpi = dpi;
    m_geometry = {panelSize.x, panelSize.y, panelAngle};
    m_painter = std::make_unique<DisplayPainter>(scene, materialFactory, glm::ivec2(columns, rows));
    // Comes last because ResizeView needs both the geometry and the painter.
    ResizeViews();
}

void VirtualDisplay::Update(float seconds)
{
    m_fade = std::min(m_fade + seconds / k_fadeSeconds, 1.0f);
    for (Hand& hand : m_hands)
        hand.radial.growth = std::min(hand.radial.growth + seconds / k_radialGrowthSeconds, 1.0f);
    if (m_transitionState == ToDedicated || m_transitionState == ToNormal)
        AdvanceTransition(seconds);
}

void VirtualDisplay::AdvanceTransition(float seconds)
{
    // Starts from the present dedication, so a transition reversed half way turns back without a
    // jump. At 0.99, a frame of 0.02 s gives 1.03: the state becomes Dedicated and the value is
    // clamped to 1.
    const float progress =
        m_geometry.dedication + (m_transitionState == ToDedicated ? seconds : -seconds) / k_transitionSeconds;
    if (progress > 1 || progress < 0)
        m_transitionState = progress > 1 ? Dedicated : Normal;
    m_geometry.dedication = std::clamp(progress, 0.0f, 1.0f);
    ResizeView(ToolMenu, m_geometry.GetViewSize(ToolMenu));
}

void VirtualDisplay::SetMode(int mode)
{
    // Any value other than ScreenSpace counts as Curved.
    const DisplayMode wanted = mode == ScreenSpace ? ScreenSpace : Curved;
    // In screen space GetSurface fits the main view to the window, so the return to curved panels
    // has to restore the geometry's sizes.
    if (std::exchange(m_mode, wanted) != wanted && wanted == Curved)
        ResizeViews();
}

glm::ivec2 VirtualDisplay::GetDPI() const
{
    if (m_mode == Curved)
        return k_curvedDpi;
    if (!m_painter)
        return m_hostDpi;

    // With a host DPI of 144, a window of 1800 x 900 has room for 144 across but 108 down, so both
    // axes get 108. The floor of 1 keeps the DPI positive when the view has no size yet.
    const glm::vec2 room = glm::vec2(m_views[Main].GetSize()) / k_smallestLayoutInches;
    return glm::min(m_hostDpi, std::max(int(std::min(room.x, room.y)), 1));
}

void VirtualDisplay::ResizeViews()
{
    for (int view = 0; view < Count; ++view)
        ResizeView(view, m_geometry.GetViewSize(view));
}

void VirtualDisplay::ResizeView(int view, glm::ivec2 size)
{
    ZR::FrameBuffer& target = m_views[view];
    // An unchanged size keeps the target and its picture, which lets callers ask every frame. An
    // empty size, as from a minimised window, leaves the old target in place.
    if (!m_painter || size.x <= 0 || size.y <= 0 || size == target.GetSize())
        return;

    // sRGB, because eight linear bits have too few steps for a dark menu.
    const ZR::ScopedRenderTarget previous;
    target.Create(size.x, size.y, false, true, true, true);
    target.Bind();
    // New storage has undefined contents, and the view may be drawn before any widget has been
    // rendered into it. Zeros make it transparent.
    glClearBufferfv(GL_COLOR, 0, std::array<float, 4>{}.data());
}

void VirtualDisplay::ChangeWristMenuWidthHeight(float widthFactor)
{
    m_geometry.wristWidth = widthFactor;
    ResizeView(Wrist, m_geometry.GetViewSize(Wrist));
}

// The display keeps ownership of the target; an unknown view gives null.
ZR::FrameBuffer* VirtualDisplay::GetFrameBuffer(int view) { return IsView(view) ? &m_views[view] : nullptr; }

ViewSurface VirtualDisplay::GetSurface(int view)
{
    if (!IsView(view))
        return {};
    // Has to precede the return, since both the surface and GetDPI are computed from the main
    // view's size.
    if (view == Main && m_mode == ScreenSpace)
        ResizeView(Main, {m_screenSizes.m_framebufferWidth, m_screenSizes.m_framebufferHeight});
    return ViewSurface::ForTarget(m_views[view].GetSize(), GetDPI());
}

// Unlike GetSurface, this does not fit the main view to the window, so after a change of window
// size GetSurface must be called first.
glm::mat4 VirtualDisplay::GetProjectionMatrix(int view) const
{
    return IsView(view) ? ViewSurface::ForTarget(m_views[view].GetSize(), GetDPI()).GetProjection() : glm::mat4(1);
}

void VirtualDisplay::Bind(int view)
{
    // Saved before the early return, so that UnBind restores the right framebuffer even if no view
    // was bound. There is one slot, so pairs of Bind and UnBind must not nest.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_savedFrameBuffer);
    if (!IsView(view) || m_views[view].GetSize().x == 0)
        return;

    const glm::ivec2 size = m_views[view].GetSize();
    m_views[view].Bind();
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_CULL_FACE);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glClear(GL_COLOR_BUFFER_BIT);
    TextEngine::GetInstance().SetScreenSize(size);
    TextEngine::GetInstance().SetDPI(GetDPI().x, GetDPI().y);
}

void VirtualDisplay::UnBind()
{
    // Queued text goes to whichever framebuffer is bound, so it must be flushed before the old one
    // returns. Viewport, culling and sRGB state stay as Bind left them.
    TextEngine::GetInstance().Flush();
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_savedFrameBuffer));
}

void VirtualDisplay::DrawCursor(int view)
{
    if (!IsView(view) || m_mode != Curved || !m_painter)
        return;
    // Both hands may have a cursor in the same view. The positions are those that PointAt stored
    // last.
    for (const Hand& hand : m_hands)
    {
        if (hand.cursors[view].visible)
            m_painter->DrawCursor(hand.cursors[view].position, m_views[view].GetSize());
    }
}

void VirtualDisplay::SetViewVisible(int view, bool visible)
{
    if (IsView(view))
        m_viewShown[view] = visible;
}

bool VirtualDisplay::IsViewVisible(int view) const
{
    if (!IsView(view) || !m_viewShown[view])
        return false;

    switch (view)
    {
    // While the transition runs the main view is still drawn, fading; it goes only once the state
    // is Dedicated.
    case Main:
        return m_mode == ScreenSpace || m_transitionState != Dedicated;
    case Toolbar:
    case ToolMenu:
        return m_mode == Curved;
    case Wrist:
        return m_mode == Curved && m_hands[0].controller && m_hands[1].controller;
    // Remote radial views depend on the local hand's controller as well. Like the wrist menu,
    // radial views start hidden until SetViewVisible shows them.
    default:
        return m_hands[HandOf(view)].controller != nullptr;
    }
}

bool VirtualDisplay::HasHandleMenu() const
{
    return IsViewVisible(Wrist) || IsViewVisible(LeftRadial) || IsViewVisible(RightRadial);
}

void VirtualDisplay::SetControllers(ZR::VR::IControllerPtr first, ZR::VR::IControllerPtr second)
{
    m_hands[0].controller = std::move(first);
    m_hands[1].controller = std::move(second);
}

void VirtualDisplay::SetHandleObject(InteractivePointPtr handle)
{
    if (!handle)
        return;
    m_handle = std::move(handle);
    m_handle->SetRadius(k_handleRadius);
    SetEnabled(false);
}

void VirtualDisplay::SetEnabled(bool enabled) { m_handle->SetEnabled(enabled); }

void VirtualDisplay::SetHandleObjectTransform(const glm::mat4& transform)
{
    // An explicit transform cancels a pending placement, or the next draw would overwrite it.
    m_handle->SetTransform(transform);
    m_placementPending = false;
}

glm::mat4 VirtualDisplay::GetHandleObjectTransfrom() const { return m_handle->GetTransform(); }

bool VirtualDisplay::ResetPosition()
{
    // The move itself waits for FollowHandle, which has the camera. If the location is locked, a
    // placement still pending is dropped too.
    m_placementPending = !m_isLocationLocked;
    return m_placementPending;
}

void VirtualDisplay::FollowHandle(const ZR::Camera& camera)
{
    if (m_placementPending)
    {
        SetHandleObjectTransform(glm::inverse(camera.GetViewMatrix()) * m_geometry.GetHandleTransform());
        SetEnabled(true);
    }
    // Undoing the handle's own offset gives the display's origin. Right after a placement the
    // offsets cancel and leave the inverse view matrix, so the panels are centred on the eye;
    // later they move rigidly with the handle.
    m_displayTransform = m_handle->GetTransform() * glm::inverse(m_geometry.GetHandleTransform());
}

CurvedPanel VirtualDisplay::GetPanel(int view) const
{
    // The geometry's panel is relative to what carries it, so the carrier's transform multiplies
    // from the left. The comparison with Wrist relies on the order of DisplayView::Index.
    CurvedPanel panel = m_geometry.GetPanel(view);
    if (view < Wrist)
        panel.transform = m_displayTransform * panel.transform;
    else if (view == Wrist)
        panel.transform = m_wristTransform * panel.transform;
    else
        panel.transform = m_hands[HandOf(view)].radial.GetPanelTransform() * panel.transform;
    return panel;
}

void VirtualDisplay::Draw(ZR::Camera* camera, bool drawViews)
{
    if (!m_painter || !camera)
        return;

    // With either controller gone, the last wrist transform is kept.
    if (const auto& first = m_hands[0].controller; first && m_hands[1].controller)
        m_wristTransform = m_world->TransformPose(first->transform, first->position);

    m_painter->BeginPanels(*camera);
    if (drawViews)
    {
        // Must come before the panels are drawn, as it sets their transform. A pending placement
        // therefore waits for a draw with drawViews.
        FollowHandle(*camera);
        DrawRoomPanels();
    }
    DrawHandPanels();
    if (drawViews && m_mode == Curved)
        m_painter->DrawHandle(*camera, m_handle->GetTransform());
    DisplayPainter::End();
}

void VirtualDisplay::DrawRoomPanels()
{
    const float brightness = ConfigManager::GetFloatVariable("menuBrightness");
    for (const int view : {Main, Toolbar, ToolMenu})
    {
        if (!IsViewVisible(view))
            continue;
        // In screen space only the main view passes the check above. On the cylinder it fades as
        // the tool menu takes over: at a dedication of 0.25 and full fade its opacity is 0.75.
        if (m_mode == ScreenSpace)
            m_painter->DrawOverWindow(m_views[view], brightness, m_fade);
        else
            m_painter->DrawPanel(GetPanel(view), m_views[view], brightness,
                                 view == Main ? m_fade * (1 - m_geometry.dedication) : m_fade);
    }
}

void VirtualDisplay::DrawHandPanels()
{
    if (IsViewVisible(Wrist))
        m_painter->DrawPanel(GetPanel(Wrist), m_views[Wrist], ConfigManager::GetFloatVariable("menuBrightness"), 1);
    for (const int view : {LeftRadial, RightRadial})
    {
        // Radial menus ignore menuBrightness and the fade.
        if (IsViewVisible(view))
            m_painter->DrawPanel(GetPanel(view), m_views[view], 1, 1);
    }
    // A separate loop, because markers use the scene's camera and must follow the last panel.
    // Remote views appear here alone.
    for (const int view : {LeftRadial, RightRadial, RemoteLeftRadial, RemoteRightRadial})
    {
        if (IsViewVisible(view))
            m_painter->DrawMarkers(m_hands[HandOf(view)].radial.GetMarkers(view));
    }
}
