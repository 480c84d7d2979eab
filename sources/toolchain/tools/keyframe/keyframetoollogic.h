#pragma once

#include "toolchain/toolcomponent.h"

#include <array>
#include <memory>

class KeyFrameManager;

namespace ZR
{
class Texture;
}

/// The key frame tool: the trigger stamps a key frame of the whole world state into the movie at the cursor, and the
/// radial menu switches key frames on and off, copies the previous key frame's viewpoint into a new one and runs the
/// cursor while an arrow is hovered, in whole steps of 100 ms at twice real time.
class KeyFrameToolLogic : public ToolComponent
{
public:
    /// Every step of the cursor made by the tool is a multiple of this.
    static constexpr int k_stepMilliseconds = 100;
    /// Real time per step of a run, which so goes at twice real time.
    static constexpr float k_runStepSeconds = 0.05f;
    static constexpr float k_runStepsPerSecond = 20;

    using ToolComponent::ToolComponent;
    ~KeyFrameToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    bool IsHidden() const override { return false; }

    /// Moving the cursor drags the key frame under it along.
    bool GetMoveMode() const { return m_moveMode; }
    void SetMoveMode(bool on) { m_moveMode = on; }
    float GetRunSeconds() const { return m_runSeconds; }

private:
    enum Icon
    {
        Show,
        Hide,
        Next,
        Previous,
        Capture,
        IconCount
    };

    enum class Run
    {
        Still,
        Forward,
        Backward
    };

    KeyFrameManager* GetKeyFrames() const;
    /// False while a movie is filmed or without a project.
    bool CanRecord() const;
    void RecordKeyFrame(bool previousCamera);
    void ToggleFrames();
    void ShowActiveState(bool active);
    void StartRun(Run run);
    /// The steps of the cursor that the run time has earned.
    int TakeRunStep();
    void RefreshMenu();

    bool m_moveMode = false;
    Run m_run = Run::Still;
    bool m_shownActive = false;
    float m_runSeconds = 0;
    std::array<std::shared_ptr<ZR::Texture>, IconCount> m_icons;
};
