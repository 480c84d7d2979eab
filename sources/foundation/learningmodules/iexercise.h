#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class Core;
class CSharpCallback;
class ExerciseStage;
class Toolchain;
class ToolchainControls;

namespace ZR::VR
{
class IController;
}

namespace ZRSerialisation
{
class Serialiser;
}

/// One task of a learning module: what the user is asked, what that is worth, and how it went.
///
/// `LearningModuleState` drives it: `Reset`, `Init`, `SetToolchain`, then `Start` once and `Update` with `ElapseTime`
/// each frame until it is completed, or `Stop`. What an exercise shows or watches in the room goes through the
/// `ExerciseStage` that the application lends it; without one it keeps its flags and results alone. Owned by the
/// shared pointers of the module entries; frame thread only.
class IExercise
{
public:
    /// Not reset with the flags: the time adds up over repeated runs, and the rest keeps its last values.
    struct Results
    {
        std::string explanation = "N/A";
        float elapsedTimeSeconds = 0;
        int earnedPoints = 0;
        int possiblePoints = 1;
        std::string selectedAnswer = "N/A";
        std::string correctAnswer = "N/A";
    };

    /// The controllers of a press; the second one may be null. `button` is a `ZR::VR::IController::Button`.
    using ControllerPtr = std::shared_ptr<ZR::VR::IController>;

    virtual ~IExercise();

    virtual void Update(float /*seconds*/) {}
    /// Stores the core, and fills the explanation and the possible points of the results.
    virtual void Init(Core* core) = 0;
#ifndef SWIG
    /// Whether the press was taken.
    virtual bool OnPress(ControllerPtr /*controller*/, ControllerPtr /*secondController*/, int /*button*/)
    {
        return false;
    }
    virtual bool OnUnpress(ControllerPtr /*controller*/, ControllerPtr /*secondController*/, int /*button*/)
    {
        return false;
    }
#endif
    /// No kind can be failed.
    virtual bool GetIsFailable() = 0;
    virtual void Start() { m_isStarted = true; }
    virtual void Stop() { m_isStopped = true; }
    virtual void Complete() { m_isCompleted = true; }
    virtual bool GetIsStarted() { return m_isStarted; }
    virtual bool GetIsCompleted() { return m_isCompleted; }
    virtual std::string GetPrompt() { return m_prompt; }
    virtual std::string GetExplanation() { return m_explanation; }
    virtual Results GetResults() { return m_results; }
    virtual bool RequiresVR() { return true; }
    /// Kept for the host; no exercise calls it.
    virtual void SetCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    virtual void SetCSharpCallback(CSharpCallback* callback) { m_csharpCallback = callback; }

    void ElapseTime(float seconds) { m_results.elapsedTimeSeconds += seconds; }
    /// Clears the three flags, so that the exercise can run again.
    void Reset();
#ifndef SWIG
    void SetToolchain(std::shared_ptr<ToolchainControls> toolchain) { m_toolchain = std::move(toolchain); }
#else
    void SetToolchain(std::shared_ptr<Toolchain> toolchain);
#endif

#ifndef SWIG
    int GetPoints() const { return m_points; }
    /// The body that presentation files hold; each kind has its own order of fields.
    virtual void Serialise(ZRSerialisation::Serialiser& s) = 0;

    /// Lends the room, before `Init`; null takes back whatever the exercise still has in it (a button, a
    /// subscription, a menu), as when its module has ended. The stage must outlive the loan.
    void SetStage(ExerciseStage* stage);
#endif

protected:
    IExercise() = default;
    IExercise(CSharpCallback* callback, std::string prompt, std::string explanation, int points)
        : m_prompt(std::move(prompt)),
          m_explanation(std::move(explanation)),
          m_points(points),
          m_csharpCallback(callback)
    {
    }

    /// The common part of every kind's `Init`.
    void InitResults(Core* core, bool countsPoints = true);
    /// Takes back what the exercise has put on the stage; called before the stage changes.
    virtual void LeaveStage() {}

    Core* m_core = nullptr;
    std::shared_ptr<ToolchainControls> m_toolchain;
    std::function<void()> m_callback;
    std::string m_prompt;
    std::string m_explanation;
    bool m_isStarted = false;
    bool m_isCompleted = false;
    bool m_isStopped = false;
    int32_t m_points = 0;
    Results m_results;
    CSharpCallback* m_csharpCallback = nullptr;
    ExerciseStage* m_stage = nullptr;
};
