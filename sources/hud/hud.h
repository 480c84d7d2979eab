#pragma once

#include "application/sceneservices.h"
#include "hud/progressdisplay.h"
#include "zrframework/zrgl/zrfbo.h"

#include <glm/glm.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

class GUIActor;
class HeadsetStatus;
class ITransformation;
class ScaleBar;

/// What floats in front of the user's eyes: messages, a progress bar, hints, a fade, and the scale bar of captures.
///
/// Any thread may show a message or a warning; all else is for the frame thread. Texts may hold the text engine's
/// markup, and the latest replaces whatever was shown.
class HUD : public ProgressDisplay
{
public:
    /// Metres for half a pixel of a message.
    static constexpr float k_defaultScale = 0.0005f;

    /// Borrows all three for its life.
    HUD(const SceneServices& scene, const SessionServices& session, const HeadsetStatus& headset);
    ~HUD();

    void Init(glm::ivec2 screenSize, glm::ivec2 dpi);

    /// `offset` is along the view's right, up and back axes.
    void ShowMessage(const std::string& text, int milliseconds, float scale = k_defaultScale,
                     glm::vec3 offset = glm::vec3(0));
    void ShowWarning(const std::string& text, int milliseconds);
    /// For one frame: call it for as long as the condition lasts.
    void ShowFrameMessage(const std::string& text);
    /// The message or warning that is showing; empty if there is none.
    std::string GetShownText() const;

    void ShowProgressBar() override;
    void HideProgressBar() override;
    void SetProgress(float fraction) override;

    /// Renders the widgets and the message into their textures.
    void PreDrawGUI();
    /// Hands those to the geometry renderer, once for all views of the frame.
    void DrawInWorld();
    /// Darkens this frame; 1 is black.
    void DrawFade(float alpha);
    /// A black veil of this opacity in front of the view, from now on; 0 takes it away.
    void SetFadeOpacity(float opacity) { m_fadeOpacity = opacity; }
    float GetFadeOpacity() const { return m_fadeOpacity; }

    /// Before an off-screen render: the bar measures the loaded project as it is placed, in its unit (empty for
    /// voxels).
    void UpdateScaleBar(const ITransformation& placement, const std::string& unit);
    /// Before an off-screen render without a project: no bar is drawn.
    void ClearScaleBar();
    /// The bar last measured, into the bound target, above all that is there.
    void DrawScaleBar();

private:
    using Clock = std::chrono::steady_clock;

    struct Notice
    {
        std::string text;
        bool isWarning = false;
        bool lastsForFrame = false;
        float scale = k_defaultScale;
        glm::vec3 offset{0};
        Clock::time_point messageEnd, warningEnd;

        bool IsActive() const { return lastsForFrame || Clock::now() < std::max(messageEnd, warningEnd); }
    };

    bool IsInHeadset() const;
    bool ShowsMuted() const;
    bool ShowsGrabHint() const;
    bool ShowsPanel() const;
    Notice GetNotice() const;
    void RenderNotice(const Notice& notice);
    void RenderPanel();
    void PlaceNotice(const Notice& notice);
    void PlacePanel();

    SceneServices m_scene;
    SessionServices m_session;
    const HeadsetStatus& m_headset;
    ZR::FrameBuffer m_frameBuffer;
    std::unique_ptr<GUIActor> m_root;
    std::unique_ptr<ScaleBar> m_scaleBar;
    ZR::TexturePtr m_fadeTexture, m_warningIcon, m_noticeTexture;
    std::pair<std::string, bool> m_renderedNotice; ///< The text, and whether as a warning.
    int m_noticeLineHeight = 0;                    ///< The height in the texture of the notice's first line.
    glm::ivec2 m_dpi{72};
    bool m_progressVisible = false;
    float m_fadeOpacity = 0;

    mutable std::mutex m_noticeMutex;
    Notice m_notice;
};
