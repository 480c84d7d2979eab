#pragma once

#include "foundation/learningmodules/exercises.h"
#include "foundation/learningmodules/learningmodule.h"

#include <memory>
#include <vector>

class Core;
class HUD;
class HeadsetStatus;
class Toolchain;
class ToolchainControls;

/// Runs one learning module at a time: initialises all its exercises at the start, then starts and feeds them one
/// after the other, asking the user to enter VR for those that need a headset. The module that ran last stays readable
/// for its results. Owned by `Core`; frame thread only.
class LearningModuleState
{
public:
#ifndef SWIG
    /// Hands `core` to the exercises and `stage` to each, and asks the user through the HUD to put on the headset for
    /// an exercise that needs one. Borrows the headset's status and the HUD.
    LearningModuleState(Core* core, std::unique_ptr<ExerciseStage> stage, const HeadsetStatus* headset, HUD* hud);
#else
    explicit LearningModuleState(Core* core);
#endif
    ~LearningModuleState();
    LearningModuleState(const LearningModuleState&) = delete;
    LearningModuleState& operator=(const LearningModuleState&) = delete;

    /// Stops a module that is running first. A module without exercises ends at once.
    void RunLearningModule(const LearningModule& module);
    void Update(float seconds);
    /// Abandons the running module and clears the head-up message.
    void Stop();
    /// Until the last exercise is completed.
    bool IsRunning();
#ifndef SWIG
    /// To the current exercise; false when none is current.
    bool OnPress(IExercise::ControllerPtr controller, IExercise::ControllerPtr secondController, int button);
    bool OnUnpress(IExercise::ControllerPtr controller, IExercise::ControllerPtr secondController, int button);
#endif
#ifndef SWIG
    void SetToolchain(std::shared_ptr<ToolchainControls> toolchain) { m_toolchain = std::move(toolchain); }
#else
    void SetToolchain(std::shared_ptr<Toolchain> toolchain);
#endif
    LearningModule GetCurrentLearningModule() const { return m_currentModule; }
    /// Null unless the current exercise is a multiple-choice one, whatever its entry says.
    MultipleChoiceExercise* GetCurrentExerciseAsMultipleChoiceExercise();

#ifndef SWIG
    /// What the exercises are lent, also to those that the host drives itself.
    ExerciseStage& GetStage();
#endif

private:
    IExercise* CurrentExercise() const;
    /// Moves past completed exercises; false once the module has ended.
    bool AdvancePastCompleted();
    bool IsBlockedWithoutHeadset(IExercise& exercise);
    /// Ends the run: the exercises give back what they had in the room.
    void ClearExercises();

    Core* m_core;
    std::unique_ptr<ExerciseStage> m_stage;
    const HeadsetStatus* m_headset;
    HUD* m_hud;
    LearningModule m_currentModule;
    /// Only entries that have an exercise.
    std::vector<LearningModule::ExerciseInfo> m_exercises;
    size_t m_currentExercise = 0;
    std::shared_ptr<ToolchainControls> m_toolchain;
};
