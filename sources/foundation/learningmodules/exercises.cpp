#include "foundation/learningmodules/exercises.h"

#include "zrframework/zrserialisation.h"

using ZRSerialisation::Serialiser;

int k_mutipleChoiceExerciseVersion = 2;

MenuExercise::MenuExercise(Core* core, std::string prompt, std::string explanation, int points,
                           std::vector<MenuEvent> events)
    : IExercise(core, std::move(prompt), std::move(explanation), points), m_events(std::move(events))
{
}

void MenuExercise::MenuEvent::Serialise(Serialiser& s)
{
    s(action, argument, checked, pressed, prompt);
}

void MenuExercise::Serialise(Serialiser& s)
{
    s(m_version, m_prompt, m_explanation, m_points, m_events);
}

MultipleChoiceExercise::MultipleChoiceExercise(Core* core, std::string prompt, std::string explanation, int points,
                                               const std::vector<std::string>& options, std::string answer)
    : IExercise(core, std::move(prompt), std::move(explanation), points),
      m_options(options),
      m_answer(std::move(answer))
{
}

void MultipleChoiceExercise::Serialise(Serialiser& s)
{
    s(m_version, m_prompt, m_explanation, m_options);
    if (m_version >= 2)
        s(m_points);
    else if (s.m_isReading)
        m_points = 1;
    s(m_answer);
}

ControllerExercise::ControllerExercise(Core* core, std::string prompt, std::string explanation, int points,
                                       std::vector<ButtonPress> buttons)
    : IExercise(core, std::move(prompt), std::move(explanation), points), m_buttons(std::move(buttons))
{
}

void ControllerExercise::ButtonPress::Serialise(Serialiser& s)
{
    s(version, button, press);
}

void ControllerExercise::Serialise(Serialiser& s)
{
    s(m_version, m_prompt, m_points, m_explanation, m_buttons);
}

PromptExercise::PromptExercise(Core* core, std::string prompt, std::string explanation, int points)
    : IExercise(core, std::move(prompt), std::move(explanation), points)
{
}

void PromptExercise::Serialise(Serialiser& s)
{
    s(m_version, m_prompt, m_explanation, m_points);
}

MeshSelectionExercise::MeshSelectionExercise(Core* core, std::string prompt, std::string explanation, int points,
                                             std::string meshName)
    : IExercise(core, std::move(prompt), std::move(explanation), points), m_meshName(std::move(meshName))
{
}

void MeshSelectionExercise::Serialise(Serialiser& s)
{
    s(m_version, m_prompt, m_explanation, m_points, m_meshName);
}

ToolSelectionExercise::ToolSelectionExercise(Core* core, std::string prompt, std::string explanation, int points,
                                             std::string toolName, std::string secondToolName)
    : IExercise(core, std::move(prompt), std::move(explanation), points),
      m_toolName(std::move(toolName)),
      m_secondToolName(std::move(secondToolName))
{
}

void ToolSelectionExercise::Serialise(Serialiser& s)
{
    s(m_version, m_prompt, m_toolName, m_secondToolName);
}
