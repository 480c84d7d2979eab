/*
 * Draws notices, a widget panel and a black veil as textured rectangles in front of the viewer,
 * and feeds the scale bar. A frame takes two steps: `PreDrawGUI` renders the panel and the notice
 * into textures, then `DrawInWorld` places them through the geometry renderer and ends a one-frame
 * notice. Other threads may replace the notice, so a mutex guards it and the frame thread works on
 * copies. `Init` creates the panel's frame buffer and loads the layout, and until then no panel is
 * shown.
 */
#include "hud/hud.h"

#include "configsettings/configmanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "hud/scalebar.h"
#include "hud/solidtexture.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/transformation/itransformation.h"
#include "statesync/worldstate.h"
#include "vrselector/headsetstatus.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

namespace
{
/// A rectangle across the view, in metres.
struct Pane
{
    float distance;
    glm::vec2 halfSize;
};

constexpr Pane k_desktopPanel{0.1f, {0.065f, 0.05f}};
constexpr Pane k_headsetPanel{0.7f, {0.325f, 0.25f}};
constexpr Pane k_fadePane{0.1f, {0.3f, 0.3f}};
constexpr float k_noticeDistance = 0.5f;
constexpr int k_noticePadding = 20;
/// The widest line of a notice, in the pixels of its text; a wider one is broken, as a long path is.
constexpr int k_noticeWidth = 600;
constexpr glm::vec4 k_messageBackground(0.2f, 0.4f, 0.5f, 0.2f), k_warningBackground(0.235f, 0, 0, 0.1f);

/// Each line of the text broken where it is wider than `width`.
std::string WrapLines(TextEngine& engine, const std::string& text, int width, int style)
{
    std::string wrapped;
    // The bound is inclusive so that an empty last line survives: "a\n" has size 2, and the pass
    // with `start` at 2 adds the line feed and an empty line. Without a further line feed, `end`
    // becomes the size and the next `start` lies past it, which ends the loop.
    for (size_t start = 0; start <= text.size();)
    {
        const size_t end = std::min(text.find('\n', start), text.size());
        wrapped +=
            (start == 0 ? "" : "\n") + engine.GetWordWrappedString(text.substr(start, end - start), width, style);
        start = end + 1;
    }
    return wrapped;
}

/// Up to the first line feed, or the first break that `WrapLines` made.
std::string FirstLine(const std::string& text) { return text.substr(0, std::min(text.find('\n'), text.find("<n>"))); }

/// `offset` is along the view's axes. The texture's first row goes to the bottom, or with a negative height to the top.
void AddPane(const SceneServices& scene, ZR::TexturePtr texture, const Pane& pane, const glm::vec3& eye,
             const glm::vec3& offset = {})
{
    // The view matrix's rotation takes world to view, so its transpose takes view to world; its
    // columns are the view's right, up and back axes in the world. Back is positive, hence the
    // negated distance below.
    const glm::mat3 axes = glm::transpose(glm::mat3(scene.camera->GetViewMatrix()));
    GeometryRenderer& renderer = *scene.geometry;
    renderer.SetTexture(std::move(texture));
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1)})
        renderer.AddVertex(eye + axes * (offset + glm::vec3(corner * pane.halfSize, -pane.distance)), 0, glm::ivec4(0));
    renderer.CommitAlphaTriangles(true);
}

/// Changes an actor of the layout, if that has loaded.
GUIActor& Find(GUIActor* root, const char* name)
{
    // Callers chain setters onto the result without a check. When the layout or the name is
    // missing, the changes land on this shared actor, which is not part of the layout and so is
    // not drawn with it.
    static GUIActor nowhere;
    GUIActor* actor = root ? root->FindActor(name) : nullptr;
    return actor ? *actor : nowhere;
}
} // namespace

HUD::HUD(const SceneServices& scene, const SessionServices& session, const HeadsetStatus& headset)
    : m_scene(scene),
      m_session(session),
      m_headset(headset),
      m_scaleBar(std::make_unique<ScaleBar>(scene.labels)),
      m_fadeTexture(ZR::Texture::Create()),
      m_warningIcon(ZR::TextureManager::GetInstance()->GetTexture("warningIconRed.pvr", true))
{
}

HUD::~HUD() = default;

void HUD::Init(glm::ivec2 screenSize, glm::ivec2 dpi)
{
    m_frameBuffer.Create(screenSize.x, screenSize.y, false, true, true, true);
    m_root = GUILoader::GetInstance().LoadDOC("HUDTemplate.xml");

    // The picture is squeezed onto the panel, so its pixels are narrower than they are high.
    const glm::vec2 density = glm::vec2(screenSize) / k_desktopPanel.halfSize;
    // Narrowing the horizontal DPI cancels the squeeze. A 1000 by 1000 screen on a panel 1.3 times
    // as wide as high has a density ratio of 1 / 1.3, so 96 DPI becomes 74 across and stays 96
    // down. The headset panel has the same proportions, so one value serves both.
    m_dpi = {std::lround(float(dpi.x) * density.x / density.y), dpi.y};
    HideProgressBar();
}

void HUD::ShowMessage(const std::string& text, int milliseconds, float scale, glm::vec3 offset)
{
    const std::scoped_lock lock(m_noticeMutex);
    // The end of an earlier warning is carried over, and `IsActive` takes the later of the two
    // ends. A message of 3 seconds that replaces a warning with 8 seconds left therefore stays for
    // 8.
    m_notice = {
        text, false, false, scale, offset, Clock::now() + std::chrono::milliseconds(milliseconds), m_notice.warningEnd};
}

void HUD::ShowWarning(const std::string& text, int milliseconds)
{
    const std::scoped_lock lock(m_noticeMutex);
    // Scale and offset are not named here, so they return to their defaults and a warning appears
    // centred, whatever the last message used.
    m_notice = {.text = text,
                .isWarning = true,
                .messageEnd = m_notice.messageEnd,
                .warningEnd = Clock::now() + std::chrono::milliseconds(milliseconds)};
}

void HUD::ShowFrameMessage(const std::string& text)
{
    const std::scoped_lock lock(m_noticeMutex);
    // Both ends are carried over, so this text stays beyond the frame if an earlier notice still
    // had time left.
    m_notice = {
        .text = text, .lastsForFrame = true, .messageEnd = m_notice.messageEnd, .warningEnd = m_notice.warningEnd};
}

// Returns a copy, so that the lock is not held while the text is wrapped, rendered or placed.
HUD::Notice HUD::GetNotice() const
{
    const std::scoped_lock lock(m_noticeMutex);
    return m_notice;
}

std::string HUD::GetShownText() const
{
    const Notice notice = GetNotice();
    return notice.IsActive() ? notice.text : std::string();
}

void HUD::ShowProgressBar() { m_progressVisible = true; }

void HUD::HideProgressBar()
{
    m_progressVisible = false;
    // The width goes back to zero because `SetProgress` ignores calls while the bar is hidden;
    // otherwise the next operation would start with the last one's progress.
    Find(m_root.get(), "ProgressValue").SetParameter(GUIAnchorKind::Width, GUIAnchorUnit::Relative, 0);
}

void HUD::SetProgress(float fraction)
{
    if (m_progressVisible)
    {
        Find(m_root.get(), "ProgressValue")
            .SetParameter(GUIAnchorKind::Width, GUIAnchorUnit::Relative, 100 * glm::clamp(fraction, 0.0f, 1.0f));
    }
}

bool HUD::IsInHeadset() const { return m_headset.ShouldUseVirtualDisplay(); }

bool HUD::ShowsMuted() const { return IsInHeadset() && m_session.client->GetIsMuted(); }

bool HUD::ShowsGrabHint() const
{
    return IsInHeadset() && ConfigManager::GetBoolVariable("grabMove") &&
           !m_session.world->Values().isMirrorModeEnabled;
}

// The test of `m_root` comes first and is what lets `RenderPanel` use the layout without checking
// it.
bool HUD::ShowsPanel() const { return m_root && (m_progressVisible || ShowsMuted() || ShowsGrabHint()); }

void HUD::PreDrawGUI()
{
    if (ShowsPanel())
        RenderPanel();
    if (const Notice notice = GetNotice(); notice.IsActive())
        RenderNotice(notice);
}

void HUD::RenderPanel()
{
    // A headset's lenses are sharp only near the middle.
    const float barTop = IsInHeadset() ? 50 : 90;
    // The overlay starts one percent of the height above the bar: at 49 and 50 in a headset, at 89
    // and 90 on a desktop.
    for (const auto& [name, top] : {std::pair("ProgressBar", barTop), std::pair("ProgressBarOverlay", barTop - 1)})
    {
        GUIActor& bar = Find(m_root.get(), name);
        bar.SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Relative, top);
        bar.SetVisible(m_progressVisible);
    }
    Find(m_root.get(), "MicOffIcon").SetVisible(ShowsMuted());
    Find(m_root.get(), "GrabToMove").SetVisible(ShowsGrabHint());

    const glm::ivec2 size = m_frameBuffer.GetSize();
    const GUIViewport viewport = GUIViewport::ForTarget(size, m_dpi);
    // Positions and visibility are set before this, so that the layout of this frame takes them
    // into account.
    m_root->Layout(viewport, 0);

    const ZR::ScopedRenderTarget previous;
    m_frameBuffer.Bind();
    glViewport(0, 0, size.x, size.y);
    glClear(GL_COLOR_BUFFER_BIT);
    TextEngine& engine = TextEngine::GetInstance();
    engine.SetScreenSize(size);
    engine.SetDPI(m_dpi.x, m_dpi.y);
    m_root->Draw(viewport.GetProjection());
    engine.Flush();
}

void HUD::RenderNotice(const Notice& notice)
{
    const std::pair wanted(notice.text, notice.isWarning);
    // The texture depends on the text and the kind of notice alone. Scale and offset are applied
    // when it is placed, so a message that merely moves needs no new rendering.
    if (m_noticeTexture && m_renderedNotice == wanted)
        return;

    TextEngine& engine = TextEngine::GetInstance();
    engine.SetDPI(72, 72);
    const int style = engine.GetFontStyleIndex("Large");
    const std::string text = WrapLines(engine, notice.text, k_noticeWidth, style);
    const glm::ivec2 size = engine.GetTextSize(text, glm::ivec4(255), style) + k_noticePadding;
    // The padding is added as it is for the whole notice, so for a notice of one line this equals
    // the texture's height, and the warning icon matches it.
    m_noticeLineHeight = engine.GetTextSize(FirstLine(text), glm::ivec4(255), style).y + k_noticePadding;

    const ZR::ScopedRenderTarget previous;
    m_noticeTexture = m_scene.labels->RenderTextToTexture(
        text, glm::ivec4(255), notice.isWarning ? k_warningBackground : k_messageBackground, style, size, true);
    m_renderedNotice = wanted;
}

void HUD::DrawInWorld()
{
    // The texture is tested as well, because another thread may post the very first notice after
    // `PreDrawGUI` has run.
    if (const Notice notice = GetNotice(); notice.IsActive() && m_noticeTexture)
        PlaceNotice(notice);
    if (ShowsPanel())
        PlacePanel();
    if (m_fadeOpacity > 0)
        DrawFade(m_fadeOpacity);

    const std::scoped_lock lock(m_noticeMutex);
    // Cleared last, so that a frame message set before `PreDrawGUI` lasts through both steps and
    // is gone in the next frame unless it is shown again.
    m_notice.lastsForFrame = false;
}

void HUD::PlaceNotice(const Notice& notice)
{
    const glm::vec3 head = m_scene.world->GetHeadPosition();
    // The scale is metres for half a pixel, so the product is already half the size: 600 pixels at
    // 0.0005 give 0.3, a notice 0.6 metres wide.
    const glm::vec2 half = glm::vec2(m_noticeTexture->m_width, m_noticeTexture->m_height) * notice.scale;
    AddPane(m_scene, m_noticeTexture, {k_noticeDistance, half}, head, notice.offset);

    // The icon is as tall as one line, beside the first.
    if (notice.isWarning)
    {
        const float icon = static_cast<float>(m_noticeLineHeight) * notice.scale;
        // This is the icon's centre, and `icon` is half its side. With a half size of (0.3, 0.1)
        // and an icon of 0.025 it is (-0.325, 0.075): the icon's right edge touches the notice's
        // left edge at -0.3, and their tops meet at 0.1.
        const glm::vec3 besideFirstLine(-half.x - icon, half.y - icon, 0);
        AddPane(m_scene, m_warningIcon, {k_noticeDistance, {icon, -icon}}, head, notice.offset + besideFirstLine);
    }
}

void HUD::PlacePanel()
{
    AddPane(m_scene, m_frameBuffer.GetColorTexture(), IsInHeadset() ? k_headsetPanel : k_desktopPanel,
            m_scene.world->GetHeadPosition());
}

void HUD::DrawFade(float alpha)
{
    // The opacity is clamped before the conversion to a byte, which would not hold values beyond
    // 255; 0.5 becomes 127.
    FillWithColor(*m_fadeTexture, glm::u8vec4(0, 0, 0, 255 * glm::clamp(alpha, 0.0f, 1.0f)));
    AddPane(m_scene, m_fadeTexture, k_fadePane, m_scene.world->GetTrackedPosition());
}

void HUD::UpdateScaleBar(const ITransformation& placement, const std::string& unit)
{
    // The bar is true at the depth of the volume's middle.
    const ZR::Camera& camera = *m_scene.camera;
    // Depth along the view direction, not the straight distance, since that is what perspective
    // divides by. It is negative for a volume behind the camera, and `SetValue` then clears the
    // bar.
    const double distance =
        glm::dot(glm::vec3(placement.GetCorrectedTransform()[3]) - camera.GetPosition(), camera.GetDirection());
    const std::optional<double> metres = GetMetresPerUnit(unit);
    // With the bar at 0.11 and the volume at 1.1, a metre at the bar covers 10 in the world; at a
    // scale of 0.1 that is 100 units of data, or 1e-7 metres if the unit is nm. An unknown unit
    // counts as 1 and is labelled in voxels.
    m_scaleBar->SetValue(metres.value_or(1) * distance / ScaleBar::GetDistance(camera) / placement.GetScale(), !metres);
}

void HUD::ClearScaleBar() { m_scaleBar->Clear(); }

void HUD::DrawScaleBar() { m_scaleBar->Draw(*m_scene.camera); }
