#pragma once

#include "zrframework/zrscene/zrscenerenderer.h"

#include <glm/vec2.hpp>

#include <memory>
#include <span>
#include <string>

namespace ZR
{
class Camera;
class FrameBuffer;
class Program;
class SceneNode;
} // namespace ZR

/// A few lines of live text on the small screen of the controller model, its part "display". A tool's scene owns it:
/// `Create` in its `Init`, `SetDisplay` after each load of the model, `Render` in each `Update` that has something to
/// show, and `Draw` after the controller. The image stays until the next `Render`; one never rendered is blank. Frame
/// thread only.
class ControllerScreen
{
public:
    /// At 72 DPI, so that a point is a pixel.
    static constexpr glm::ivec2 k_size{150, 75};
    /// The font style in which most tools write their lines.
    static constexpr const char* k_lineStyle = "Regular";

    struct Text
    {
        std::string text;            ///< With the text engine's markup.
        std::string style = "Small"; ///< A style of the font file; an unknown one draws with the first.
        glm::vec2 position{0};       ///< Where the first line starts, in points from the screen's top left.
        int alignment = 0;           ///< `TextAlignment` bits: how the text lies relative to its position.
    };

    ControllerScreen();
    ~ControllerScreen();
    ControllerScreen(const ControllerScreen&) = delete;
    ControllerScreen& operator=(const ControllerScreen&) = delete;

    void Create();
    /// Borrowed from the loaded model, which hides it from its ordinary draw. Null for a model without one.
    void SetDisplay(ZR::SceneNode* display) { m_display = display; }
    ZR::SceneNode* GetDisplay() const { return m_display; }
    /// Holds the image in its colour texture.
    const ZR::FrameBuffer& GetFrameBuffer() const { return *m_frameBuffer; }

    /// White text on black, drawn afresh. Texts in the local code page are converted to UTF-8 first.
    void Render(std::span<const Text> texts, bool isLocalEncoding = false);
    /// Shows the image on the display part, and hides the part again. Nothing without a display.
    void Draw(const ZR::Camera& view);

private:
    std::unique_ptr<ZR::FrameBuffer> m_frameBuffer;
    const ZR::Program* m_program = nullptr;
    ZR::SceneNode* m_display = nullptr;
    ZR::SceneRenderer m_renderer;
};
