#pragma once

#include "menustates/menustate.h"

#include <functional>
#include <string>
#include <vector>

/// One multiple-choice question of a learning module: the question above one row per option, lettered A, B, C and
/// so on. A press hands the option's text to the answer callback; the exercise that pushed the menu judges it and
/// pops the menu.
class MultipleChoiceMenuState : public MenuState
{
public:
    using AnswerCallback = std::function<void(std::string)>;

    explicit MultipleChoiceMenuState(MenuStateMachine* machine);
    ~MultipleChoiceMenuState() override;

    void Load() override;
    /// Lays the rows out again whenever the list's size has changed.
    void Update(float seconds, ZR::Camera* camera) override;
    bool AreMenusOpen() const override { return true; }

    void SetAnswerCallback(AnswerCallback callback) { m_answerCallback = std::move(callback); }
    /// Builds the rows; their texts are wrapped and shown at the next layout.
    void SetQuestion(std::vector<std::string> options, std::string question);

private:
    /// Returns the offset of the next row.
    float LayoutRow(GUIActor& row, int index, float top);

    std::unique_ptr<GUIActor> m_optionTemplate;
    std::unique_ptr<GUIActor> m_questionTemplate;
    std::vector<std::string> m_options;
    std::string m_question;
    AnswerCallback m_answerCallback;
};
