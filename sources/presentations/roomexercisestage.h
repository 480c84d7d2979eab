#pragma once

#include "foundation/learningmodules/exercisestage.h"
#include "handheld/floatinglabel.h"

class Core;

/// The room as exercises see it: the head-up display, Continue buttons in the object scene, the question menu on the
/// menu stack, the headset of the VR selector and the hands of the toolchain. Frame thread only.
class RoomExerciseStage : public ExerciseStage
{
public:
    explicit RoomExerciseStage(Core* core) : m_core(core) {}

    void ShowMessage(const std::string& text, int milliseconds, float scale, glm::vec3 offset) override;
    ZR::EventManager* GetEventManager() override;

    std::shared_ptr<InteractivePoint> AddContinueButton(const std::string& key,
                                                        std::function<void()> onRelease) override;
    void DrawContinueButton(InteractivePoint& button) override;
    void ClearContinueButtons(const std::string& key) override;
    void RemoveContinueButton(const std::shared_ptr<InteractivePoint>& button, const std::string& key) override;

    std::optional<std::string> GetSelectedMeshName() override;
    std::optional<std::pair<std::string, std::string>> GetToolNames(const ToolchainControls* toolchain) override;

    Question OpenQuestion(std::vector<std::string> options, std::string question,
                          std::function<void(std::string)> onAnswer) override;
    void CloseQuestion(const Question& question) override;

    ControllerPrompt::Family GetHeadsetFamily() override;
    bool IsWindowsMixedReality(const ZR::VR::IController& controller) override;
    std::vector<int> GetButtonStates(ZR::VR::IController& controller) override;

private:
    void ShowQuestionViews(bool visible);

    Core* m_core;
    FloatingLabel m_continueLabel{"Medium"};
};
