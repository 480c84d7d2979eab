#pragma once

#include "foundation/learningmodules/iexercise.h"

#include <vector>

/// The version of new multiple-choice exercises; version 1 stores no points. The host may change it.
extern int k_mutipleChoiceExerciseVersion;

/// Perform a sequence of menu actions.
class MenuExercise : public IExercise
{
public:
    /// An empty field matches any action; `checked` and `pressed` are otherwise "true" or "false".
    struct MenuEvent
    {
        void Serialise(ZRSerialisation::Serialiser& s);

        std::string action;
        std::string argument;
        std::string checked;
        std::string pressed;
        std::string prompt;
    };

    MenuExercise() = default;
    MenuExercise(Core* core, std::string prompt, std::string explanation, int points, std::vector<MenuEvent> events);

    void Serialise(ZRSerialisation::Serialiser& s) override;

private:
    int32_t m_version = 1;
    std::vector<MenuEvent> m_events;
};

class MultipleChoiceExercise : public IExercise
{
public:
    MultipleChoiceExercise() = default;
    MultipleChoiceExercise(Core* core, std::string prompt, std::string explanation, int points,
                           const std::vector<std::string>& options, std::string answer);

    std::vector<std::string> GetOptions() const { return m_options; }
    /// The text of the correct option.
    std::string GetAnswer() const { return m_answer; }

#ifndef SWIG
    void Serialise(ZRSerialisation::Serialiser& s) override;
#endif

private:
    int32_t m_version = k_mutipleChoiceExerciseVersion;
    std::vector<std::string> m_options;
    std::string m_answer;
};

/// Hold a combination of controller buttons.
class ControllerExercise : public IExercise
{
public:
    struct ButtonPress
    {
        void Serialise(ZRSerialisation::Serialiser& s);

        int32_t version = 1;
        int32_t button = 0; ///< A `ZR::VR::IController::Button`.
        bool press = true;
    };

    ControllerExercise() = default;
    ControllerExercise(Core* core, std::string prompt, std::string explanation, int points,
                       std::vector<ButtonPress> buttons);

    void Serialise(ZRSerialisation::Serialiser& s) override;

private:
    int32_t m_version = 1;
    std::vector<ButtonPress> m_buttons;
};

/// Read the prompt.
class PromptExercise : public IExercise
{
public:
    PromptExercise() = default;
    PromptExercise(Core* core, std::string prompt, std::string explanation, int points);

    void Serialise(ZRSerialisation::Serialiser& s) override;

private:
    int32_t m_version = 1;
};

class MeshSelectionExercise : public IExercise
{
public:
    MeshSelectionExercise() = default;
    MeshSelectionExercise(Core* core, std::string prompt, std::string explanation, int points, std::string meshName);

    void Serialise(ZRSerialisation::Serialiser& s) override;

private:
    int32_t m_version = 1;
    std::string m_meshName;
};

/// Take up one tool, or two. Neither its explanation nor its points are stored.
class ToolSelectionExercise : public IExercise
{
public:
    ToolSelectionExercise() = default;
    ToolSelectionExercise(Core* core, std::string prompt, std::string explanation, int points, std::string toolName,
                          std::string secondToolName);

    void Serialise(ZRSerialisation::Serialiser& s) override;

private:
    int32_t m_version = 1;
    std::string m_toolName;
    std::string m_secondToolName;
};
