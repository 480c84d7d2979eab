/*
 * Lays out a script, draws it into a framebuffer and shows that as a panel turned to the head.
 * Init must come first, as it loads the layout and creates the framebuffer. SetText wraps and
 * measures the text and sizes the framebuffer; DrawToTexture renders the layout into it; Update
 * follows library changes, scrolls and adds the panel to the scene's geometry. Update has nothing
 * to show until DrawToTexture has run once. Without a layout, text, drawing and updates do
 * nothing.
 */
#include "stage/teleprompter.h"

#include "application/sceneservices.h"
#include "configsettings/configmanager.h"
#include "datalibraries/teleprompterscriptlibrary.h"
#include "geometryrenderer/geometryrenderer.h"
#include "narration/narrationstatus.h"
#include "stage/rules/teleprompterrules.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrtextengine/textengine.h"

#include <glm/geometric.hpp>

#include <exception>

namespace
{
constexpr const char* k_layoutFile = "Teleprompter.xml";
constexpr const char* k_hint =
    "To add a new script to the teleprompter, return to the 2D menu and click <b>File > Edit Scripts</b>.";
constexpr const char* k_positionSetting = "teleprompterPosition";
constexpr glm::ivec2 k_panelPixels{600, 400};
// Leaves 20 of the panel's 600 pixels free beside the text.
constexpr int k_wrapWidth = 580;
/// The text is laid out at twice the usual density, for a sharp panel.
constexpr glm::ivec2 k_textDPI{144, 144};
/// World units per panel pixel in single-script mode.
constexpr float k_unitsPerPixel = 0.0025f;
constexpr float k_viewportScale = 1;
constexpr glm::ivec3 k_vertexColor(255, 0, 0);

/// Sets the text engine's DPI while it lives.
class ScopedDPI
{
public:
    // The engine is a single shared instance, so the former DPI is kept here and put back by the
    // destructor, also when an exception leaves the scope.
    explicit ScopedDPI(glm::ivec2 dpi) : m_saved(TextEngine::GetInstance().GetDPI())
    {
        TextEngine::GetInstance().SetDPI(dpi.x, dpi.y);
    }
    ~ScopedDPI() { TextEngine::GetInstance().SetDPI(m_saved.x, m_saved.y); }
    // A copy would set the DPI back a second time, at the end of its own life.
    ScopedDPI(const ScopedDPI&) = delete;
    ScopedDPI& operator=(const ScopedDPI&) = delete;

private:
    glm::ivec2 m_saved;
};
} // namespace

// The library, geometry, world and narration status are borrowed and must outlive the
// teleprompter. The framebuffer gets its size only in Init.
Teleprompter::Teleprompter(TeleprompterScriptLibrary& library, const SceneServices& scene,
                           const NarrationStatus& narration)
    : m_library(library),
      m_geometry(*scene.geometry),
      m_world(*scene.world),
      m_narration(narration),
      m_framebuffer(std::make_unique<ZR::FrameBuffer>())
{
}

Teleprompter::~Teleprompter() { ConfigManager::SetVec3Variable(k_positionSetting, m_position); }

void Teleprompter::Init()
{
    m_document = GUILoader::GetInstance().LoadDOC(k_layoutFile);
    {
        const ZR::ScopedRenderTarget restore;
        m_framebuffer->Create(k_panelPixels.x, k_panelPixels.y, false, true, false, true);
    }
    m_position = ConfigManager::GetVec3Variable(k_positionSetting);
    m_scrollSpeed = ConfigManager::GetFloatVariable("scrollSpeed");
    // Must be known before the first SetText below, which sizes the framebuffer by it.
    m_isSingleScript = ConfigManager::GetBoolVariable("SingleScript");

    const std::vector<std::string> names = GetScriptNames();
    if (names.empty())
        SetText(k_hint);
    else
        LoadScript(names.front());
}

std::vector<std::string> Teleprompter::GetScriptNames() const
{
    std::vector<std::string> names;
    for (const auto& name : m_library.GetScriptNames())
        names.push_back(name.string());
    return names;
}

// A script that cannot be read is replaced by the hint and leaves no current script. One that is
// not UTF-8 becomes an empty text instead, so malformed bytes do not reach the text engine from
// here.
void Teleprompter::LoadScript(const std::string& name)
{
    std::string text;
    try
    {
        text = m_library.GetScript(name);
    }
    catch (const std::exception& error)
    {
        QZERROR("The script %s cannot be read: %s", name.c_str(), error.what());
        SetText(k_hint);
        return;
    }
    if (!TeleprompterRules::IsValidUtf8(text))
    {
        QZWARNING("The script %s is not UTF-8, and is shown empty.", name.c_str());
        text.clear();
    }
    SetText(text);
    m_currentScript = name;
}

void Teleprompter::ReloadCurrentScript()
{
    if (!m_currentScript.empty())
        LoadScript(m_currentScript);
}

// Measuring comes first, because the list's length, the label's margin and the framebuffer's
// height all follow from the wrapped text's size. The font size setting is read on each call, so a
// change to it shows only once a text is set again.
void Teleprompter::SetText(const std::string& text)
{
    m_currentScript.clear();
    if (!m_document)
        return;
    TextEngine& engine = TextEngine::GetInstance();
    const std::string style =
        std::string(TeleprompterRules::GetFontStyle(ConfigManager::GetIntVariable("teleprompterFontSize")));
    std::string wrapped;
    glm::ivec2 size{0};
    float descent = 0;
    int styleIndex = 0;
    {
        // Wrapping and measuring must use the DPI that DrawToTexture draws with, or lines would
        // break at the wrong width and the measured height would not fit the drawn text.
        const ScopedDPI dpi(k_textDPI);
        styleIndex = engine.GetFontStyleIndex(style);
        wrapped = engine.GetWordWrappedString(text, k_wrapWidth, styleIndex);
        size = engine.GetTextSize(wrapped, glm::ivec4(255), styleIndex, &descent);
    }

    // Scroll reads this length back, in pixels, to work out the scroll limit.
    if (auto* list = m_document->FindActor<ScrollWindow>("ScrollingList"))
        list->SetInternalLength(float(size.y));
    auto* label = m_document->FindActor<Label>("TeleprompterText");
    if (label)
        label->SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, descent * 0.5f);

    if (m_isSingleScript)
    {
        // The label starts half a descent down, so that margin is added to the height. A text 1200
        // pixels high with a descent of 10 needs 1205 pixels, and DrawPanel makes the panel 1205 *
        // 0.0025, about 3.01 units high.
        m_singleScriptHeight = descent * 0.5f + float(size.y);
        m_framebuffer->Resize(k_panelPixels.x, int(m_singleScriptHeight));
    }
    else
    {
        // Goes back to the fixed size, as an earlier text in single-script mode may have left the
        // framebuffer taller.
        m_framebuffer->Resize(k_panelPixels.x, k_panelPixels.y);
    }
    if (label)
        label->SetText(wrapped, styleIndex, false);
    m_scrollOffset = 0;
}

// Only marks the change. The framebuffer's height is decided in SetText, so the mode takes effect
// when FollowLibrary next loads a script, which is the library's first.
void Teleprompter::SetSingleScript(bool single)
{
    m_isSingleScript = single;
    m_needsReload = true;
}

glm::ivec2 Teleprompter::GetPanelSize() const { return m_framebuffer->GetSize(); }

void Teleprompter::DrawToTexture()
{
    if (!m_isShown || !m_document)
        return;
    const ZR::ScopedRenderTarget restore;
    const ZR::ScopedCapability culling(GL_CULL_FACE, false);
    const glm::ivec2 size = m_framebuffer->GetSize();
    m_framebuffer->Bind();
    glViewport(0, 0, size.x, size.y);
    glClear(GL_COLOR_BUFFER_BIT);

    TextEngine& engine = TextEngine::GetInstance();
    engine.SetScreenSize(size);
    engine.SetDPI(k_textDPI.x, k_textDPI.y);
    m_document->Draw(GUIViewport::ForTarget(size, k_textDPI).GetProjection());
    // Has to happen while the framebuffer is still bound, so that text the engine has gathered
    // lands in the panel.
    engine.Flush();
    // Fetched after each draw, since SetText may have resized the framebuffer in between.
    m_panelTexture = m_framebuffer->GetColorTexture();
}

void Teleprompter::Update(float seconds)
{
    // Library changes wait too: the dirty flag stays set until an Update gets past this line.
    if (!m_isShown || !m_document || m_narration.IsPlaying())
        return;
    FollowLibrary();
    m_document->Layout(GUIViewport::ForTarget(m_framebuffer->GetSize(), k_textDPI), seconds);
    // Before the first DrawToTexture there is no picture of the text, so scrolling also waits and
    // the presenter misses nothing.
    if (!m_panelTexture)
        return;
    Scroll(seconds);
    DrawPanel();
}

/// After a change of the library the panel shows its first script.
void Teleprompter::FollowLibrary()
{
    if (!m_needsReload && !m_library.GetIsDirty())
        return;
    const std::vector<std::string> names = GetScriptNames();
    if (names.empty())
        SetText(k_hint);
    else
        LoadScript(names.front());
    // One reload answers both causes, so both flags are cleared together; a flag left set would
    // restart the first script on every update.
    m_needsReload = false;
    m_library.SetIsDirty(false);
}

void Teleprompter::Scroll(float seconds)
{
    auto* list = m_document->FindActor<ScrollWindow>("ScrollingList");
    // Without a list the height is 0 and the limit negative, so Advance keeps the offset and
    // switches automatic scrolling off.
    const float contentHeight = list ? list->GetInternalLength() : 0;
    m_scrollLimit = TeleprompterRules::GetScrollLimit(contentHeight, k_viewportScale);
    const TeleprompterRules::Scroll scroll =
        TeleprompterRules::Advance({m_scrollOffset, m_isAutoScrolling}, seconds, m_scrollSpeed, m_scrollLimit);
    m_scrollOffset = scroll.offset;
    m_isAutoScrolling = scroll.isAuto;
    if (list)
        list->SetScrollOffset(m_scrollOffset);
}

void Teleprompter::DrawPanel() const
{
    // The text's pixel height gives the panel's height in single-script mode; otherwise the panel
    // is one unit high and the text scrolls inside it.
    const float height = m_isSingleScript ? m_singleScriptHeight * k_unitsPerPixel : 1;
    const TeleprompterRules::PanelCorners corners =
        TeleprompterRules::GetPanelCorners(m_position, m_world.GetHeadPosition(), height);

    for (const glm::vec3& corner : {corners.lowerLeft, corners.lowerRight, corners.upperLeft})
        m_geometry.AddVertexIntColor(corner, k_unitsPerPixel, k_vertexColor);
    m_geometry.SetTexture(m_panelTexture);
    m_geometry.CommitTriangles();
}
