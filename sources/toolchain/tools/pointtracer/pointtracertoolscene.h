#pragma once

#include "toolchain/tools/common/screentoolscene.h"
#include "toolchain/tools/pointtracer/rules/scrubwheel.h"

#include <string>

class VoxelProject;

/// The point tracer's controller: the thumb circling on the pad scrubs through the time frames, the ring around the pad
/// turning with it, and the screen shows the chosen frame and the trace in hand, or the eraser. Holds the trace, or the
/// eraser, for the logic and the menu. Frame thread only.
class PointTracerToolScene : public ScreenToolScene
{
public:
    /// The colour index that erases; 0 to 6 are the traces.
    static constexpr int k_eraser = 7;

    using ScreenToolScene::ScreenToolScene;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void OnPutAway() override;
    void Update(float seconds) override;
    void LoadControllerModel(bool rightHand) override;

    /// From 0 to 7.
    int GetColorIndex() const { return m_color % (k_eraser + 1); }
    /// "Eraser" for the eraser.
    std::string GetColorName() const;
    /// The colour it replaces becomes the previous one, unless that is the eraser. The menu's list follows.
    void SetColorIndex(int color);
    void RestorePreviousColor();

    const ScrubWheel& GetWheel() const { return m_wheel; }

protected:
    void DrawController(ControllerModel& model, ZR::SceneRenderer& renderer, const ControllerPtr& controller) override;

private:
    void Scrub(VoxelProject& project, int steps, float seconds);
    void RenderScreen();
    void ShowColorInMenu();

    ScrubWheel m_wheel;
    int m_color = 0;
    int m_previousColor = 0;
    glm::mat4 m_trackpadRest{1};
};
