/*
 * Turns button numbers into the words of a prompt and checks them against a controller's states.
 * It keeps no state: names come from a constant table with a row per button and a column per
 * headset family, and numbers outside it are caught before any lookup.
 */
#include "foundation/learningmodules/controllerprompt.h"

#include <algorithm>
#include <array>

namespace ControllerPrompt
{
namespace
{
/// The controllers' button numbers, as stored in exercises.
enum Button : int
{
    // The values index both the rows of `k_names` and the states of a controller, so their order
    // must not change.
    Menu,
    Secondary,
    Grip,
    Touchpad,
    Trigger,
    ButtonCount
};
// A bit, not a value: state 3 counts as held, state 1 does not.
constexpr int k_held = 2;

constexpr std::array<std::string_view, 2> k_windowsMixedRealityModels = {"WindowsMR: 0x045E/0x066A/0/1",
                                                                         "WindowsMR: 0x045E/0x066A/0/2"};

/// Per button, its name on Oculus, on Windows Mixed Reality and on any other headset.
constexpr std::array<std::array<std::string_view, 3>, ButtonCount> k_names = {{
    {"Menu", "Menu", "Menu"},
    {"A/X", "B/Y", ""},
    {"A/X", "B/Y", "Grip"},
    {"Touchpad", "Touchpad", "Touchpad"},
    {"Trigger", "Trigger", "Trigger"},
}};

// The enumeration has another order than the columns: `Other` comes first there but last in the
// table.
int Column(Family family)
{
    switch (family)
    {
    case Family::Oculus:
        return 0;
    case Family::WindowsMixedReality:
        return 1;
    case Family::Other:
        break;
    }
    return 2;
}

bool IsButton(int button) { return button >= 0 && button < ButtonCount; }
} // namespace

bool IsWindowsMixedRealityModel(std::string_view model)
{
    return std::ranges::find(k_windowsMixedRealityModels, model) != k_windowsMixedRealityModels.end();
}

std::string_view GetButtonName(int button, Family family)
{
    return IsButton(button) ? k_names[button][Column(family)] : std::string_view();
}

std::string MakePrompt(const std::vector<int>& buttons, Family family)
{
    // Secondary and Trigger on Oculus give "Press A/X + Trigger".
    std::string names;
    for (const int button : buttons)
    {
        if (!names.empty())
            names += " + ";
        names += GetButtonName(button, family);
    }
    return "Press " + names;
}

bool AreAllHeld(const std::vector<int>& buttons, bool gripIsSecondary, const std::vector<int>& states)
{
    // An empty list counts as held. `button` is a copy, so swapping the grip for the secondary
    // button leaves the exercise's list unchanged.
    return std::ranges::all_of(buttons, [&](int button) {
        if (gripIsSecondary && button == Grip)
            button = Secondary;
        return IsButton(button) && size_t(button) < states.size() && (states[button] & k_held) != 0;
    });
}
} // namespace ControllerPrompt
