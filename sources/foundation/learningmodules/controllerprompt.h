#pragma once

#include <string>
#include <string_view>
#include <vector>

/// What a controller exercise asks for: a prompt naming the buttons as the headset in use labels them, and whether a
/// controller holds them all. Button numbers are those of `ZR::VR::IController::Button`.
namespace ControllerPrompt
{
enum class Family
{
    Other,
    Oculus,
    WindowsMixedReality,
};

/// Whether a controller model text is one of the Windows Mixed Reality controllers.
bool IsWindowsMixedRealityModel(std::string_view model);

/// Empty for a button that has no name on this family, and for a number outside the buttons.
std::string_view GetButtonName(int button, Family family);

/// "Press " and the names joined by " + ".
std::string MakePrompt(const std::vector<int>& buttons, Family family);

/// Whether every listed button is held in `states` (one state per button). Where the grip is read as the secondary
/// button, that is the one checked; a number outside the buttons is never held.
bool AreAllHeld(const std::vector<int>& buttons, bool gripIsSecondary, const std::vector<int>& states);
} // namespace ControllerPrompt
