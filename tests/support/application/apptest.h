#pragma once

#include "core.h"
#include "executiondriver.h"
#include "support/graphics/picture.h"
#include "zrframework/zrgui/zrguiactor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

/// A test of the running application, whose frames it steps itself with a fixed time step. Each test starts in an
/// empty home folder, and any OpenGL error fails it. Its folder needs `tevoran_test(LAYER application DISPLAY)`.
class AppTest : public testing::Test
{
protected:
    static constexpr float k_frameSeconds = 1.0f / 60;

    AppTest();
    ~AppTest() override;

    qzApplication& App() { return *m_driver->GetApp(); }
    Core& GetCore() { return App().GetCore(); }
    /// Shuts down and starts again in the same home folder.
    void Restart();

    /// Frames are drawn at 600 x 400 unless this says otherwise; at most 1200 x 800.
    void SetWindowSize(glm::ivec2 size);
    /// Updates without drawing, which is much quicker.
    void Step(int frames = 1, float seconds = k_frameSeconds);
    /// Updates and draws.
    void RunFrames(int frames = 1, float seconds = k_frameSeconds);
    /// These go on until the condition holds; false if it still does not after a minute.
    bool StepUntil(const std::function<bool()>& condition);
    bool RunUntil(const std::function<bool()>& condition);

    /// Runs a frame and returns the window, with menus and overlay.
    Picture Screenshot();
    /// The scene from the camera, off screen.
    Picture Render(glm::ivec2 size = {320, 240});

    /// Presses and releases a `ZR::KeyCode`.
    void TapKey(int key);
    /// In pixels from the top left.
    void MoveMouse(glm::vec2 position);
    void SetMouseButton(bool pressed, int button = 0);
    /// Moves there, presses and releases, with an update after each.
    void Click(glm::vec2 position);

    // The widgets of the menu on top. In a small window a menu shrinks to fit.
    /// Throws if there is none of that name.
    GUIActor& Widget(const std::string& name);
    template <class T>
    T& Widget(const std::string& name)
    {
        return dynamic_cast<T&>(Widget(name));
    }
    bool HasWidget(const std::string& name);
    /// A place in the widget, from (0, 0) at its top left to (1, 1), in pixels of the window.
    glm::vec2 WidgetPixel(const GUIActor& widget, glm::vec2 place = glm::vec2(0.5f));
    void ClickWidget(const std::string& name) { ClickWidget(Widget(name)); }
    void ClickWidget(const GUIActor& widget);
    /// Presses, moves and releases the mouse between two such places; a slider's ends are (0, 0.5) and (1, 0.5).
    void DragWidget(const std::string& name, glm::vec2 from, glm::vec2 to);
    /// Taps Control, and updates until the menus have faded in.
    void PressMenuKey();

    std::unique_ptr<ExecutionDriver> m_driver;
    glm::ivec2 m_windowSize{600, 400};
};

/// Stores a presentation named `title` whose one scene is the stored narration `narration`. False if it was not stored.
bool CreateNarratedPresentation(Core& core, const std::string& title, const std::string& narration);

/// An RGB8 or RGBA8 raster whose bottom row comes first.
Picture ToPicture(const Raster& raster);
