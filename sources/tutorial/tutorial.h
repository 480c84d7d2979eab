#pragma once

#include "application/sceneservices.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct TutorialStep
{
    std::string m_name;
    std::string m_text;
    std::string m_endEvent;
    int m_durationMs = 0; ///< With 0 only the event ends the step.
    std::map<std::string, bool> m_vars;
};

/// The steps of "Tutorial.xml". Each floats its text before the user's head until its time is up or a tool reports the
/// event it waits for, and has switches that tools read. Frame thread only.
class Tutorial
{
public:
    static Tutorial& GetInstance();

    /// The text floats in this scene.
    void Init(const SceneServices& scene);
    /// Without the file, the steps stay as they are.
    void Load();
    /// Text that is not a tutorial gives no steps.
    void Parse(std::string_view xml);

    /// From the first step.
    void Start();
    bool IsActive() const { return m_active; }
    void Update(float seconds);

    void OnEvent(const std::string& name);
    /// False unless the tutorial is running and its step sets that switch.
    bool GetStepVar(const std::string& name) const;

private:
    const TutorialStep* GetCurrentStep() const;
    void Advance();
    void Finish();
    void ShowText(const std::string& text) const;

    std::vector<TutorialStep> m_steps;
    size_t m_currentStep = 0;
    bool m_active = false;
    SceneServices m_scene;
    int m_elapsedMs = 0;
};
