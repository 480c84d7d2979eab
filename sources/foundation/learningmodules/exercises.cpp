/*
 * Keeps the flags and results shared by learning-module exercises and implements six kinds of task
 * on top of them. Init fills the results and, for some kinds, puts something on the stage; Update
 * or a callback then detects success and calls Complete. Subscriptions, buttons and menus are
 * taken back on Complete, Stop or LeaveStage, and dropping the handle makes a repeated call
 * harmless. The stage may be null, but it has to be set before Init to be of use there. Each
 * Serialise fixes one field order for both reading and writing.
 */
#include "foundation/learningmodules/exercises.h"

#include "foundation/learningmodules/toolmatch.h"
#include "zrframework/zrserialisation.h"

#include <ranges>

using ZRSerialisation::Serialiser;

int k_mutipleChoiceExerciseVersion = 2;

namespace
{
constexpr float k_promptScale = 0.0003f;
constexpr float k_menuPromptScale = 0.0002f;
constexpr float k_controllerPromptScale = 0.0005f;
constexpr glm::vec3 k_menuPromptOffset{0, 0.08f, 0};
constexpr int k_frameMessageMilliseconds = 500;
constexpr int k_menuPromptMilliseconds = 1000;
constexpr int k_verdictMilliseconds = 3000;
constexpr int k_meshPromptMilliseconds = 3000;

/// A flag field of a menu entry: empty matches anything, "true" and "false" their value, any other text nothing.
bool FlagMatches(const std::string& expected, bool actual)
{
    if (expected.empty())
        return true;
    // The texts are case-sensitive: "True" matches neither state, so an entry that holds it is
    // never passed.
    return (expected == "true" && actual) || (expected == "false" && !actual);
}

bool TextMatches(const std::string& expected, const std::string& actual)
{
    return expected.empty() || expected == actual;
}
} // namespace

// IExercise

IExercise::~IExercise() = default;

// Results and a kind's own progress stay as they are; MenuExercise, for one, goes back to its
// first entry only in Init.
void IExercise::Reset()
{
    m_isStarted = false;
    m_isCompleted = false;
    m_isStopped = false;
}

void IExercise::SetStage(ExerciseStage* stage)
{
    // LeaveStage works through m_stage, so it has to run while that still points to the old stage.
    // Lending the same stage again keeps what the exercise has on it.
    if (m_stage && stage != m_stage)
        LeaveStage();
    m_stage = stage;
}

void IExercise::InitResults(Core* core, bool countsPoints)
{
    m_core = core;
    m_results.explanation = m_explanation.empty() ? m_prompt : m_explanation;
    if (countsPoints)
        m_results.possiblePoints = m_points;
}

// MenuExercise

MenuExercise::MenuExercise(CSharpCallback* callback, std::string prompt, std::string explanation, int points,
                           std::vector<MenuEvent> events)
    : IExercise(callback, std::move(prompt), std::move(explanation), points), m_events(std::move(events))
{
}

bool MenuExercise::MenuEvent::Matches(const ZR::BasicEvents::GUIAction& event) const
{
    // All four fields must agree. An entry with action "open", pressed "true" and the rest empty
    // accepts each "open" action whose isClick is set, whatever its argument and checked state.
    return TextMatches(action, event.action) && TextMatches(argument, event.argument) &&
           FlagMatches(checked, event.checked) && FlagMatches(pressed, event.isClick);
}

void MenuExercise::Init(Core* core)
{
    InitResults(core);
    m_currentEvent = 0;
    if (ZR::EventManager* events = m_stage ? m_stage->GetEventManager() : nullptr)
        events->Subscribe<ZR::BasicEvents::GUIAction>(this, ZR::k_allEventGroups);
}

void MenuExercise::EventReceiver_OnEvent(const ZR::BasicEvents::GUIAction& action)
{
    // Only the entry whose turn it is gets compared, so one action advances by at most one, and a
    // wrong action never sets the sequence back. The bounds check covers actions that arrive after
    // the last match but before the next Update.
    if (m_currentEvent < m_events.size() && m_events[m_currentEvent].Matches(action))
        ++m_currentEvent;
}

void MenuExercise::Update(float)
{
    // Completion waits for Update, so it does not happen inside event dispatch. An empty list of
    // events completes on the first Update.
    if (m_currentEvent >= m_events.size())
        Complete();
    else if (m_stage)
        m_stage->ShowMessage(m_events[m_currentEvent].prompt, k_menuPromptMilliseconds, k_menuPromptScale,
                             k_menuPromptOffset);
}

void MenuExercise::Complete()
{
    StopListening();
    m_results.earnedPoints = m_points;
    IExercise::Complete();
}

void MenuExercise::Stop()
{
    StopListening();
    IExercise::Stop();
}

void MenuExercise::LeaveStage() { StopListening(); }

void MenuExercise::StopListening()
{
    // Complete, Stop and LeaveStage can all come here in one run; clearing the pointer makes the
    // later calls do nothing.
    if (m_eventManager)
        m_eventManager->Unsubscribe<ZR::BasicEvents::GUIAction>(this);
    m_eventManager = nullptr;
}

void MenuExercise::MenuEvent::Serialise(Serialiser& s) { s(action, argument, checked, pressed, prompt); }

void MenuExercise::Serialise(Serialiser& s) { s(m_version, m_prompt, m_explanation, m_points, m_events); }

// MultipleChoiceExercise

MultipleChoiceExercise::MultipleChoiceExercise(CSharpCallback* callback, std::string prompt, std::string explanation,
                                               int points, const std::vector<std::string>& options, std::string answer)
    : IExercise(callback, std::move(prompt), std::move(explanation), points),
      m_options(options),
      m_answer(std::move(answer))
{
}

// This has to happen here, because the base destructor can no longer reach this class's
// LeaveStage.
MultipleChoiceExercise::~MultipleChoiceExercise() { CloseQuestion(); }

void MultipleChoiceExercise::Init(Core* core)
{
    InitResults(core);
    m_results.correctAnswer = m_answer;
}

void MultipleChoiceExercise::Start()
{
    if (m_stage)
    {
        CloseQuestion();
        // The lambda can outlive this object. The exercise owns m_self, so once it is destroyed
        // lock() gives null and the answer is dropped.
        std::weak_ptr<MultipleChoiceExercise*> self = m_self;
        m_question = m_stage->OpenQuestion(m_options, m_prompt, [self](std::string chosen) {
            if (const auto exercise = self.lock())
                (*exercise)->OnAnswer(std::move(chosen));
        });
    }
    IExercise::Start();
}

void MultipleChoiceExercise::OnAnswer(std::string chosen)
{
    // Completing first closes the question menu before the verdict is shown. The parameter is this
    // function's own string and is moved from only after the comparison.
    Complete();
    // With the answer "Femur", choosing "Femur" earns m_points, while "femur" earns 0. Either way
    // the exercise is completed.
    const bool isCorrect = chosen == m_answer;
    if (m_stage)
        m_stage->ShowMessage((isCorrect ? "Correct! The answer is " : "Incorrect! The correct answer is ") + m_answer,
                             k_verdictMilliseconds, k_promptScale);
    m_results.selectedAnswer = std::move(chosen);
    m_results.earnedPoints = isCorrect ? m_points : 0;
}

void MultipleChoiceExercise::Complete()
{
    CloseQuestion();
    IExercise::Complete();
}

void MultipleChoiceExercise::Stop()
{
    CloseQuestion();
    IExercise::Stop();
}

void MultipleChoiceExercise::LeaveStage() { CloseQuestion(); }

void MultipleChoiceExercise::CloseQuestion()
{
    if (m_stage && !m_question.expired())
        m_stage->CloseQuestion(m_question);
    m_question.reset();
}

void MultipleChoiceExercise::Serialise(Serialiser& s)
{
    s(m_version, m_prompt, m_explanation, m_options);
    // When reading, m_version has just been loaded and decides whether points follow. A version 1
    // body goes from the options straight to the answer, and the exercise is then worth 1 point;
    // writing version 1 leaves the points out as well.
    if (m_version >= 2)
        s(m_points);
    else if (s.m_isReading)
        m_points = 1;
    s(m_answer);
}

// ControllerExercise

ControllerExercise::ControllerExercise(CSharpCallback* callback, std::string prompt, std::string explanation,
                                       int points, std::vector<ButtonPress> buttons)
    : IExercise(callback, std::move(prompt), std::move(explanation), points), m_buttons(std::move(buttons))
{
}

std::vector<int> ControllerExercise::ButtonNumbers() const
{
    std::vector<int> numbers;
    for (const ButtonPress& entry : m_buttons)
        numbers.push_back(entry.button);
    return numbers;
}

void ControllerExercise::Init(Core* core)
{
    const ControllerPrompt::Family family = m_stage ? m_stage->GetHeadsetFamily() : ControllerPrompt::Family::Other;
    // The prompt is built before InitResults, which copies it into the results when there is no
    // explanation.
    m_prompt = ControllerPrompt::MakePrompt(ButtonNumbers(), family);
    InitResults(core);
}

void ControllerExercise::Update(float)
{
    if (m_stage)
        m_stage->ShowMessage(m_prompt, k_frameMessageMilliseconds, k_controllerPromptScale);
}

bool ControllerExercise::HoldsAll(ZR::VR::IController& controller) const
{
    // This can differ between the two hands, because the controller itself is asked as well as the
    // headset family. The caller must have checked m_stage.
    const bool gripIsSecondary =
        m_stage->GetHeadsetFamily() == ControllerPrompt::Family::Oculus || m_stage->IsWindowsMixedReality(controller);
    return ControllerPrompt::AreAllHeld(ButtonNumbers(), gripIsSecondary, m_stage->GetButtonStates(controller));
}

bool ControllerExercise::OnPress(ControllerPtr controller, ControllerPtr secondController, int)
{
    if (!m_stage)
        return false;
    // Each hand is judged alone: with Grip and Trigger asked for, holding one in each hand does
    // not complete the task. Stopping at the first match keeps Complete from running twice when
    // both hands hold everything.
    for (const ControllerPtr& hand : {controller, secondController})
    {
        if (hand && HoldsAll(*hand))
        {
            m_results.earnedPoints = m_points;
            Complete();
            break;
        }
    }
    return false;
}

void ControllerExercise::ButtonPress::Serialise(Serialiser& s) { s(version, button, press); }

void ControllerExercise::Serialise(Serialiser& s) { s(m_version, m_prompt, m_points, m_explanation, m_buttons); }

// PromptExercise

PromptExercise::PromptExercise(CSharpCallback* callback, std::string prompt, std::string explanation, int points)
    : IExercise(callback, std::move(prompt), std::move(explanation), points)
{
}

PromptExercise::~PromptExercise() { LeaveStage(); }

void PromptExercise::Init(Core* core)
{
    InitResults(core);
    if (!m_stage)
        return;
    std::weak_ptr<PromptExercise*> self = m_self;
    m_continueButton = m_stage->AddContinueButton(ButtonKey(), [self] {
        if (const auto exercise = self.lock())
            (*exercise)->Complete();
    });
}

void PromptExercise::Update(float)
{
    if (!m_stage)
        return;
    m_stage->ShowMessage(m_prompt, k_frameMessageMilliseconds, k_promptScale);
    if (m_continueButton)
        m_stage->DrawContinueButton(*m_continueButton);
}

void PromptExercise::Complete()
{
    if (m_stage)
        m_stage->ClearContinueButtons(ButtonKey());
    // With the handle gone, a later Stop or the destructor finds no button to remove.
    m_continueButton.reset();
    m_results.earnedPoints = m_points;
    IExercise::Complete();
}

void PromptExercise::Stop()
{
    LeaveStage();
    IExercise::Stop();
}

void PromptExercise::LeaveStage()
{
    if (m_stage && m_continueButton)
        m_stage->RemoveContinueButton(m_continueButton, ButtonKey());
    m_continueButton.reset();
}

void PromptExercise::Serialise(Serialiser& s) { s(m_version, m_prompt, m_explanation, m_points); }

// MeshSelectionExercise

MeshSelectionExercise::MeshSelectionExercise(CSharpCallback* callback, std::string prompt, std::string explanation,
                                             int points, std::string meshName)
    : IExercise(callback, std::move(prompt), std::move(explanation), points), m_meshName(std::move(meshName))
{
}

void MeshSelectionExercise::Init(Core* core) { InitResults(core); }

void MeshSelectionExercise::Update(float)
{
    if (!m_stage)
        return;
    m_stage->ShowMessage("Select the mesh \"" + m_meshName + "\"", k_meshPromptMilliseconds, k_promptScale);
    // With no mesh selected the optional is empty and equals no string, not even an empty
    // m_meshName.
    if (m_stage->GetSelectedMeshName() == m_meshName)
        Complete();
}

void MeshSelectionExercise::ClearMessage()
{
    if (m_stage)
        m_stage->ShowMessage("", 1, k_promptScale);
}

void MeshSelectionExercise::Complete()
{
    ClearMessage();
    m_results.earnedPoints = m_points;
    IExercise::Complete();
}

void MeshSelectionExercise::Stop()
{
    ClearMessage();
    IExercise::Stop();
}

void MeshSelectionExercise::Serialise(Serialiser& s) { s(m_version, m_prompt, m_explanation, m_points, m_meshName); }

// ToolSelectionExercise

ToolSelectionExercise::ToolSelectionExercise(CSharpCallback* callback, std::string prompt, std::string explanation,
                                             int points, std::string toolName, std::string secondToolName)
    : IExercise(callback, std::move(prompt), std::move(explanation), points),
      m_toolName(std::move(toolName)),
      m_secondToolName(std::move(secondToolName))
{
}

void ToolSelectionExercise::Init(Core* core) { InitResults(core, false); }

bool ToolSelectionExercise::HoldsTools()
{
    // An empty optional counts as not holding the tools. Update checks m_stage before calling
    // this.
    const auto tools = m_stage->GetToolNames(m_toolchain.get());
    return tools && HoldsAskedTools(m_toolName, m_secondToolName, tools->first, tools->second);
}

void ToolSelectionExercise::Update(float)
{
    if (!m_stage)
        return;
    if (HoldsTools())
        Complete();
    else
        m_stage->ShowMessage(m_prompt, k_frameMessageMilliseconds, k_promptScale);
}

void ToolSelectionExercise::Serialise(Serialiser& s) { s(m_version, m_prompt, m_toolName, m_secondToolName); }
