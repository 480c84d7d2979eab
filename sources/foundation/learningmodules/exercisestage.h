#pragma once

#include "foundation/learningmodules/controllerprompt.h"

#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class InteractivePoint;
class ToolchainControls;

namespace ZR
{
class EventManager;
namespace VR
{
class IController;
}
} // namespace ZR

/// What exercises use of the running application: the head-up display, the Continue buttons, the question menu, the
/// headset and the hands. The application lends one to the exercises that it runs. Frame thread only.
class ExerciseStage
{
public:
    /// What `OpenQuestion` pushed; it has been closed once the handle has expired.
    using Question = std::weak_ptr<void>;

    virtual ~ExerciseStage() = default;

    virtual void ShowMessage(const std::string& text, int milliseconds, float scale, glm::vec3 offset = {}) = 0;
    /// Where menu exercises hear the GUI actions.
    virtual ZR::EventManager* GetEventManager() = 0;

    /// A pressable point in the object scene under `key`; `onRelease` runs when the user lets go of it.
    virtual std::shared_ptr<InteractivePoint> AddContinueButton(const std::string& key,
                                                                std::function<void()> onRelease) = 0;
    /// Places the button before the viewer and draws it with its label, for this frame.
    virtual void DrawContinueButton(InteractivePoint& button) = 0;
    /// Every button under the key.
    virtual void ClearContinueButtons(const std::string& key) = 0;
    virtual void RemoveContinueButton(const std::shared_ptr<InteractivePoint>& button, const std::string& key) = 0;

    /// The name of the selected mesh of the current project, if there is one.
    virtual std::optional<std::string> GetSelectedMeshName() = 0;
    /// The names of the tools in the right and the left hand; none without a toolchain.
    virtual std::optional<std::pair<std::string, std::string>> GetToolNames(const ToolchainControls* toolchain) = 0;

    /// Shows the question on the menu above the others; `onAnswer` gets the chosen option's text.
    virtual Question OpenQuestion(std::vector<std::string> options, std::string question,
                                  std::function<void(std::string)> onAnswer) = 0;
    /// Closes that menu if it is still the top one; otherwise leaves the menus as they are.
    virtual void CloseQuestion(const Question& question) = 0;

    /// The headset in use, asking for the right hand's model first.
    virtual ControllerPrompt::Family GetHeadsetFamily() = 0;
    /// Whether this controller is labelled as the Windows Mixed Reality ones are.
    virtual bool IsWindowsMixedReality(const ZR::VR::IController& controller) = 0;
    /// One state per button number.
    virtual std::vector<int> GetButtonStates(ZR::VR::IController& controller) = 0;
};
