/*
 * Steps through a module's exercises. RunLearningModule copies the usable entries into
 * m_exercises, prepares them and starts the first; each Update then moves the index on when the
 * current exercise is done and feeds the one it points at. While the list has entries the index is
 * within it, and running off the end empties the list, which marks the end of the run. Button
 * presses go to the current exercise alone.
 */
#include "presentations/learningmodulestate.h"

#include "hud/hud.h"
#include "vrselector/headsetstatus.h"

namespace
{
constexpr float k_messageScale = 0.0003f;
constexpr int k_noticeMilliseconds = 500;
constexpr const char* k_enterVRNotice =
    "Please enter VR to complete this exercise.\nTo skip the exercise, press the  <b>></b>  button.";
} // namespace

LearningModuleState::LearningModuleState(Core* core, std::unique_ptr<ExerciseStage> stage, const HeadsetStatus* headset,
                                         HUD* hud)
    : m_core(core), m_stage(std::move(stage)), m_headset(headset), m_hud(hud)
{
}

// The exercises are shared with whoever holds the module and can outlive m_stage, so they lose
// their pointer to it before it is destroyed.
LearningModuleState::~LearningModuleState() { ClearExercises(); }

ExerciseStage& LearningModuleState::GetStage() { return *m_stage; }

void LearningModuleState::RunLearningModule(const LearningModule& module)
{
    // The running module's question menu answers into an exercise that may die with it.
    if (!m_exercises.empty())
        Stop();

    // Kept apart from m_exercises, so that the results can still be read after the list is
    // cleared.
    m_currentModule = module;
    for (const LearningModule::ExerciseInfo& entry : module.GetExercises())
        if (entry.exercise)
            m_exercises.push_back(entry);

    for (const LearningModule::ExerciseInfo& entry : m_exercises)
    {
        IExercise& exercise = *entry.exercise;
        // Entries point at the module's own exercises, which may carry state from an earlier run.
        exercise.Reset();
        exercise.SetStage(m_stage.get());
        exercise.Init(m_core);
        exercise.SetToolchain(m_toolchain);
    }
    m_currentExercise = 0;
    if (IExercise* first = CurrentExercise())
        first->Start();
}

IExercise* LearningModuleState::CurrentExercise() const
{
    // Also covers an empty list, where 0 < 0 fails and the result is null.
    return m_currentExercise < m_exercises.size() ? m_exercises[m_currentExercise].exercise.get() : nullptr;
}

bool LearningModuleState::AdvancePastCompleted()
{
    // Needs a current exercise; Update checks for an empty list first.
    if (!CurrentExercise()->GetIsCompleted())
        return true;
    ++m_currentExercise;
    if (CurrentExercise())
        return true;
    ClearExercises();
    return false;
}

bool LearningModuleState::IsBlockedWithoutHeadset(IExercise& exercise)
{
    if (!exercise.RequiresVR() || m_headset->ShouldUseVirtualDisplay())
        return false;
    // Shown anew on each blocked Update, so the notice stays up while the user waits and lapses
    // within half a second after.
    m_hud->ShowMessage(k_enterVRNotice, k_noticeMilliseconds, k_messageScale);
    return true;
}

void LearningModuleState::Update(float seconds)
{
    if (m_exercises.empty() || !AdvancePastCompleted())
        return;
    IExercise& exercise = *CurrentExercise();
    // A blocked exercise is neither started, updated nor charged with the time spent waiting.
    if (IsBlockedWithoutHeadset(exercise))
        return;
    if (!exercise.GetIsStarted())
        exercise.Start();
    exercise.Update(seconds);
    exercise.ElapseTime(seconds);
}

void LearningModuleState::Stop()
{
    // The exercise stops while it still has its stage, which ClearExercises takes away.
    if (IExercise* current = CurrentExercise())
        current->Stop();
    ClearExercises();
    m_hud->ShowMessage("", 0, k_messageScale);
}

void LearningModuleState::ClearExercises()
{
    for (const LearningModule::ExerciseInfo& entry : m_exercises)
        entry.exercise->SetStage(nullptr);
    m_exercises.clear();
    m_currentExercise = 0;
}

// Turns false as soon as the last exercise completes, even before the next Update clears the list.
bool LearningModuleState::IsRunning() { return !m_exercises.empty() && !m_exercises.back().exercise->GetIsCompleted(); }

bool LearningModuleState::OnPress(IExercise::ControllerPtr controller, IExercise::ControllerPtr secondController,
                                  int button)
{
    IExercise* current = CurrentExercise();
    return current && current->OnPress(std::move(controller), std::move(secondController), button);
}

bool LearningModuleState::OnUnpress(IExercise::ControllerPtr controller, IExercise::ControllerPtr secondController,
                                    int button)
{
    IExercise* current = CurrentExercise();
    return current && current->OnUnpress(std::move(controller), std::move(secondController), button);
}

MultipleChoiceExercise* LearningModuleState::GetCurrentExerciseAsMultipleChoiceExercise()
{
    return dynamic_cast<MultipleChoiceExercise*>(CurrentExercise());
}
