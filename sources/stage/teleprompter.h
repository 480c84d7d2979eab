#pragma once

#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <vector>

class GeometryRenderer;
class GUIActor;
class NarrationStatus;
class TeleprompterScriptLibrary;
struct SceneServices;

namespace ZR
{
class FrameBuffer;
class Texture;
class VRWorldTransform;
} // namespace ZR

/// A panel in the room that shows a script of the teleprompter library to the presenter and scrolls it. It always
/// turns to face the head. Its text is a small menu drawn into a texture of its own each frame. `Core` owns one; it
/// starts hidden. Frame thread only.
class Teleprompter
{
public:
    /// Shows the scripts of `library`, drawn into the scene's geometry beside the head.
    Teleprompter(TeleprompterScriptLibrary& library, const SceneServices& scene, const NarrationStatus& narration);
    /// Remembers the panel's position for the next start.
    ~Teleprompter();

    Teleprompter(const Teleprompter&) = delete;
    Teleprompter& operator=(const Teleprompter&) = delete;

    /// Loads the layout and shows the library's first script, or a hint on how to add one.
    void Init();

    /// Scrolls and draws the panel; nothing while it is hidden or a narration plays.
    void Update(float seconds);
    /// Renders the text into the panel's texture, before the scene is drawn.
    void DrawToTexture();

    /// A script that cannot be read, or is no UTF-8, shows the hint.
    void LoadScript(const std::string& name);
    /// Shows the text from its top; the current script is then none.
    void SetText(const std::string& text);
    void ReloadCurrentScript();
    /// The library's names, as stored.
    std::vector<std::string> GetScriptNames() const;
    /// Empty while the hint or another text is shown.
    std::string GetCurrentScript() const { return m_currentScript; }

    bool GetIsShown() const { return m_isShown; }
    void SetIsShown(bool shown) { m_isShown = shown; }
    bool GetAutoScroll() const { return m_isAutoScrolling; }
    void ToggleAutoScroll() { m_isAutoScrolling = !m_isAutoScrolling; }
    /// Whether the text has scrolled to its end.
    bool GetIsAtScrollLimit() const { return m_scrollOffset == m_scrollLimit; }
    void ResetScroll() { m_scrollOffset = 0; }
    float GetScrollOffset() const { return m_scrollOffset; }
    /// Per second.
    void SetScrollSpeed(float speed) { m_scrollSpeed = speed; }

    glm::vec3 GetPosition() const { return m_position; }
    void SetPosition(const glm::vec3& position) { m_position = position; }

    /// In single-script mode the panel is as high as the whole text.
    bool GetSingleScript() const { return m_isSingleScript; }
    void SetSingleScript(bool single);

    /// The panel's texture after the last draw; null before.
    const std::shared_ptr<ZR::Texture>& GetPanelTexture() const { return m_panelTexture; }
    /// The panel's framebuffer size, in pixels.
    glm::ivec2 GetPanelSize() const;

private:
    void FollowLibrary();
    void Scroll(float seconds);
    void DrawPanel() const;

    TeleprompterScriptLibrary& m_library;
    GeometryRenderer& m_geometry;
    const ZR::VRWorldTransform& m_world;
    const NarrationStatus& m_narration;
    std::unique_ptr<ZR::FrameBuffer> m_framebuffer;
    std::unique_ptr<GUIActor> m_document;
    std::string m_currentScript;
    std::shared_ptr<ZR::Texture> m_panelTexture;
    glm::vec3 m_position{0};
    float m_scrollSpeed = 0.2f;
    float m_scrollOffset = 0;
    float m_scrollLimit = 0;
    bool m_isAutoScrolling = false;
    bool m_isShown = false;
    bool m_needsReload = false;
    bool m_isSingleScript = false;
    float m_singleScriptHeight = 0;
};
