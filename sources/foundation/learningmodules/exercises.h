#pragma once

#include "foundation/learningmodules/exercisestage.h"
#include "foundation/learningmodules/iexercise.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"

#include <vector>

/// The version of new multiple-choice exercises; version 1 stores no points. The host may change it.
extern int k_mutipleChoiceExerciseVersion;

/// Perform a sequence of menu actions, recognised from the GUI actions that widgets post. It listens from `Init`
/// until it is completed or stopped, so it may follow actions before its turn.
class MenuExercise : public IExercise
#ifndef SWIG
    ,
                     public ZR::EventReceiver<ZR::BasicEvents::GUIAction>
#endif
{
public:
    /// An empty field matches any action; `checked` and `pressed` are otherwise "true" or "false".
    struct MenuEvent
    {
#ifndef SWIG
        void Serialise(ZRSerialisation::Serialiser& s);
        /// Whether an action is the one this entry expects; `pressed` is compared with its click flag.
        bool Matches(const ZR::BasicEvents::GUIAction& action) const;
#endif

        std::string action;
        std::string argument;
        std::string checked;
        std::string pressed;
        std::string prompt;
    };

    MenuExercise() = default;
    MenuExercise(CSharpCallback* callback, std::string prompt, std::string explanation, int points,
                 std::vector<MenuEvent> events);

    void Update(float seconds) override;
    void Init(Core* core) override;
    bool GetIsFailable() override { return false; }
    void Stop() override;
    void Complete() override;

#ifndef SWIG
    void EventReceiver_OnEvent(const ZR::BasicEvents::GUIAction& action) override;
    void Serialise(ZRSerialisation::Serialiser& s) override;

protected:
    void LeaveStage() override;
#endif

private:
    void StopListening();

    int32_t m_version = 1;
    std::vector<MenuEvent> m_events;
    size_t m_currentEvent = 0;
};

/// Answer a question on a menu; the one kind that also runs without a headset.
class MultipleChoiceExercise : public IExercise
{
public:
    MultipleChoiceExercise() = default;
    MultipleChoiceExercise(CSharpCallback* callback, std::string prompt, std::string explanation, int points,
                           const std::vector<std::string>& options, std::string answer);
    ~MultipleChoiceExercise() override;

    std::vector<std::string> GetOptions() const { return m_options; }
    /// The text of the correct option.
    std::string GetAnswer() const { return m_answer; }
    /// From the question menu. Only the exact text of the answer is right.
    void OnAnswer(std::string chosen);

    void Init(Core* core) override;
    bool GetIsFailable() override { return false; }
    void Start() override;
    void Stop() override;
    void Complete() override;
    bool RequiresVR() override { return false; }

#ifndef SWIG
    void Serialise(ZRSerialisation::Serialiser& s) override;

protected:
    void LeaveStage() override;
#endif

private:
    void CloseQuestion();

    int32_t m_version = k_mutipleChoiceExerciseVersion;
    std::vector<std::string> m_options;
    std::string m_answer;
    /// The menu this exercise pushed, which is the only one it pops.
    ExerciseStage::Question m_question;
    /// Lets an answer that arrives after the exercise has gone be ignored.
    std::shared_ptr<MultipleChoiceExercise*> m_self = std::make_shared<MultipleChoiceExercise*>(this);
};

/// Hold a combination of controller buttons, named in the prompt as the headset in use labels them.
class ControllerExercise : public IExercise
{
public:
    struct ButtonPress
    {
#ifndef SWIG
        void Serialise(ZRSerialisation::Serialiser& s);
#endif

        int32_t version = 1;
        int32_t button = 0; ///< A `ZR::VR::IController::Button`.
        bool press = true;  ///< Not looked at: a button only has to be held.
    };

    ControllerExercise() = default;
    ControllerExercise(CSharpCallback* callback, std::string prompt, std::string explanation, int points,
                       std::vector<ButtonPress> buttons);

    void Update(float seconds) override;
    /// Replaces the prompt with one that names the buttons.
    void Init(Core* core) override;
    bool GetIsFailable() override { return false; }
    /// Completes when either controller holds all the buttons; never takes the press.
    bool OnPress(ControllerPtr controller, ControllerPtr secondController, int button) override;

#ifndef SWIG
    void Serialise(ZRSerialisation::Serialiser& s) override;
#endif

private:
    std::vector<int> ButtonNumbers() const;
    bool HoldsAll(ZR::VR::IController& controller) const;

    int32_t m_version = 1;
    std::vector<ButtonPress> m_buttons;
};

/// Read the prompt, then grab and let go of the Continue button before the viewer.
class PromptExercise : public IExercise
{
public:
    PromptExercise() = default;
    PromptExercise(CSharpCallback* callback, std::string prompt, std::string explanation, int points);
    ~PromptExercise() override;

    void Update(float seconds) override;
    void Init(Core* core) override;
    bool GetIsFailable() override { return false; }
    /// Clears every button under this prompt's key: prompts of one text share it.
    void Complete() override;
    void Stop() override;

#ifndef SWIG
    void Serialise(ZRSerialisation::Serialiser& s) override;

protected:
    /// Removes this exercise's own button.
    void LeaveStage() override;
#endif

private:
    std::string ButtonKey() const { return "PromptExercise_" + m_prompt; }

    int32_t m_version = 1;
    std::shared_ptr<InteractivePoint> m_continueButton;
    /// Lets a release that arrives after the exercise has gone be ignored.
    std::shared_ptr<PromptExercise*> m_self = std::make_shared<PromptExercise*>(this);
};

class MeshSelectionExercise : public IExercise
{
public:
    MeshSelectionExercise() = default;
    MeshSelectionExercise(CSharpCallback* callback, std::string prompt, std::string explanation, int points,
                          std::string meshName);

    void Update(float seconds) override;
    void Init(Core* core) override;
    bool GetIsFailable() override { return false; }
    void Stop() override;
    void Complete() override;

#ifndef SWIG
    void Serialise(ZRSerialisation::Serialiser& s) override;
#endif

private:
    void ClearMessage();

    int32_t m_version = 1;
    std::string m_meshName;
};

/// Take up one tool, or two. Neither its explanation nor its points are stored, and it earns no points.
class ToolSelectionExercise : public IExercise
{
public:
    ToolSelectionExercise() = default;
    ToolSelectionExercise(CSharpCallback* callback, std::string prompt, std::string explanation, int points,
                          std::string toolName, std::string secondToolName);

    /// Not done without a toolchain.
    void Update(float seconds) override;
    void Init(Core* core) override;
    bool GetIsFailable() override { return false; }

#ifndef SWIG
    void Serialise(ZRSerialisation::Serialiser& s) override;
#endif

private:
    bool HoldsTools();

    int32_t m_version = 1;
    std::string m_toolName;
    std::string m_secondToolName;
};
