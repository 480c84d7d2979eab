/*
 * Maps OpenXR actions to the buttons and axes of a Vive-style controller state. The constructor
 * declares one set of actions shared by both hands, suggests bindings for each known controller
 * and attaches the set to the session. After that `Sync` must run once a frame, since `Read` sees
 * the values of the last sync. `FindProfile` tells which known controller a hand holds, `Locate`
 * where it points, and `Vibrate` sends a pulse.
 */
#include "zrframework/zrvr/openxr/xrhands.h"

#include "common/controllerframes.h"
#include "zrframework/zrlog.h"

#include <cstdio>

namespace ZR::VR::XR
{
namespace
{
using enum Hands::Action;

// Indexed by `Side`. The same paths tell the hands apart within an action and begin each binding
// path.
constexpr const char* k_handPaths[] = {"/user/hand/left", "/user/hand/right"};

/// A finger that rests at one threshold must not chatter.
constexpr float k_pressAbove = 0.55f;
// Between the two thresholds the previous state wins: at 0.5 a pressed trigger stays pressed and a
// released one stays released.
constexpr float k_releaseBelow = 0.45f;

// The rows must follow the order of `Hands::Action`, because `CreateActions` stores row n as the
// action with value n.
constexpr struct
{
    const char* name;
    const char* title;
    XrActionType type;
} k_actions[ActionCount] = {{"aim", "Point", XR_ACTION_TYPE_POSE_INPUT},
                            {"vibration", "Vibration", XR_ACTION_TYPE_VIBRATION_OUTPUT},
                            {"trigger", "Use tool", XR_ACTION_TYPE_FLOAT_INPUT},
                            {"trigger_touch", "Touch trigger", XR_ACTION_TYPE_BOOLEAN_INPUT},
                            {"grip", "Grab", XR_ACTION_TYPE_FLOAT_INPUT},
                            {"pad", "Pad or stick", XR_ACTION_TYPE_VECTOR2F_INPUT},
                            {"pad_click", "Click pad or stick", XR_ACTION_TYPE_BOOLEAN_INPUT},
                            {"pad_touch", "Touch pad or stick", XR_ACTION_TYPE_BOOLEAN_INPUT},
                            {"menu", "Menu", XR_ACTION_TYPE_BOOLEAN_INPUT},
                            {"menu_touch", "Touch menu button", XR_ACTION_TYPE_BOOLEAN_INPUT},
                            {"a", "Second button", XR_ACTION_TYPE_BOOLEAN_INPUT},
                            {"a_touch", "Touch second button", XR_ACTION_TYPE_BOOLEAN_INPUT}};

// Added to every profile below by `SuggestBindings`, so those lists leave them out.
const Hands::Profile::Binding k_commonBindings[] = {{Aim, "input/aim/pose"}, {Vibration, "output/haptic"}};

// Where a binding has two paths, the first is for the left hand and the second for the right, as
// with y and b on the Touch. `FindProfile` returns pointers into this table, and callers keep them
// and compare them, so its entries must stay in place.
const Hands::Profile k_profiles[] = {
    {"/interaction_profiles/htc/vive_controller",
     "HTC",
     {"Vive. Controller MV", "Vive. Controller MV"},
     {{Trigger, "input/trigger/value"},
      {Grip, "input/squeeze/click"},
      {Pad, "input/trackpad"},
      {PadClick, "input/trackpad/click"},
      {PadTouch, "input/trackpad/touch"},
      {Menu, "input/menu/click"}}},
    {"/interaction_profiles/valve/index_controller",
     "Valve",
     {"Knuckles Left", "Knuckles Right"},
     // By force, since this controller's squeeze value is already full in a hand that merely holds it.
     {{Trigger, "input/trigger/value"},
      {TriggerTouch, "input/trigger/touch"},
      {Grip, "input/squeeze/force"},
      {Pad, "input/thumbstick"},
      {PadClick, "input/thumbstick/click"},
      {PadTouch, "input/thumbstick/touch"},
      {Menu, "input/b/click"},
      {MenuTouch, "input/b/touch"},
      {A, "input/a/click"},
      {ATouch, "input/a/touch"}}},
    {"/interaction_profiles/oculus/touch_controller",
     "Oculus",
     {"Oculus Touch (Left Controller)", "Oculus Touch (Right Controller)"},
     {{Trigger, "input/trigger/value"},
      {TriggerTouch, "input/trigger/touch"},
      {Grip, "input/squeeze/value"},
      {Pad, "input/thumbstick"},
      {PadClick, "input/thumbstick/click"},
      {PadTouch, "input/thumbstick/touch"},
      {Menu, "input/y/click", "input/b/click"},
      {MenuTouch, "input/y/touch", "input/b/touch"},
      {A, "input/x/click", "input/a/click"},
      {ATouch, "input/x/touch", "input/a/touch"}}},
    {"/interaction_profiles/khr/simple_controller",
     "",
     {"Simple Controller", "Simple Controller"},
     {{Trigger, "input/select/click"}, {Menu, "input/menu/click"}}}};

// Fills the fixed-size name fields of OpenXR structures. Text that is too long is cut, and the
// result is terminated either way.
template <size_t Size>
void CopyText(char (&field)[Size], const char* text)
{
    std::snprintf(field, Size, "%s", text);
}
} // namespace

// The order matters. Actions are created with the hand paths, bindings name the actions, and
// attaching must come last: OpenXR then freezes the set and accepts no further actions or
// suggested bindings.
Hands::Hands(XrInstance instance, XrSession session) : m_instance(instance), m_session(session)
{
    m_handPaths = {ToPath(k_handPaths[Left]), ToPath(k_handPaths[Right])};
    CreateActions();
    for (const Profile& profile : k_profiles)
        SuggestBindings(profile);

    for (const Side hand : k_sides)
    {
        // The aim action is shared, so each hand gets its own space, selected by its path. The
        // identity pose adds no offset.
        const XrActionSpaceCreateInfo info{XR_TYPE_ACTION_SPACE_CREATE_INFO, nullptr, m_actions[Aim], m_handPaths[hand],
                                           k_identityPose};
        XrSpace space = XR_NULL_HANDLE;
        XR_CHECKED(xrCreateActionSpace, session, &info, &space);
        // Wrapped at once, so that a failure for the second hand still frees the first hand's
        // space.
        m_aimSpaces[hand].reset(space);
    }

    const XrActionSet set = m_actionSet.get();
    const XrSessionActionSetsAttachInfo attach{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO, nullptr, 1, &set};
    // A session accepts this call only once, so every action set it will ever use has to be in it.
    XR_CHECKED(xrAttachSessionActionSets, session, &attach);
}

void Hands::CreateActions()
{
    const XrActionSetCreateInfo setInfo{XR_TYPE_ACTION_SET_CREATE_INFO, nullptr, "hands", "Hands", 0};
    XrActionSet set = XR_NULL_HANDLE;
    XR_CHECKED(xrCreateActionSet, m_instance, &setInfo, &set);
    // Owned before any action is created. The actions belong to the set and go with it, which is
    // why they are kept as plain handles.
    m_actionSet.reset(set);

    for (int action = 0; action < ActionCount; ++action)
    {
        auto info = Make<XrActionCreateInfo>(XR_TYPE_ACTION_CREATE_INFO);
        CopyText(info.actionName, k_actions[action].name);
        CopyText(info.localizedActionName, k_actions[action].title);
        info.actionType = k_actions[action].type;
        // Naming both hands here is what later allows one action to be queried for each hand
        // separately.
        info.countSubactionPaths = uint32_t(m_handPaths.size());
        info.subactionPaths = m_handPaths.data();
        XR_CHECKED(xrCreateAction, set, &info, &m_actions[action]);
    }
}

/// A runtime that refuses one kind of controller may still serve the others.
void Hands::SuggestBindings(const Profile& profile)
{
    // The complete list goes out in one call, because a second suggestion for the same profile
    // would replace the first.
    std::vector<XrActionSuggestedBinding> bindings;
    for (const std::span<const Profile::Binding> list :
         {std::span<const Profile::Binding>(k_commonBindings), std::span(profile.bindings)})
    {
        for (const auto& [action, left, right] : list)
        {
            // For the Touch menu button this gives "/user/hand/left/input/y/click", and the next
            // line "/user/hand/right/input/b/click".
            bindings.push_back({m_actions[action], ToPath(k_handPaths[Left] + std::string("/") + left)});
            bindings.push_back({m_actions[action], ToPath(k_handPaths[Right] + std::string("/") + right)});
        }
    }

    const XrInteractionProfileSuggestedBinding suggestion{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING, nullptr,
                                                          ToPath(profile.path), uint32_t(bindings.size()),
                                                          bindings.data()};
    // Checked by hand rather than with `XR_CHECKED`, so that a refusal ends in a warning and the
    // constructor goes on.
    if (XR_FAILED(xrSuggestInteractionProfileBindings(m_instance, &suggestion)))
        Print(LogWarning, "The OpenXR runtime refused the bindings for %s", profile.path);
}

XrPath Hands::ToPath(const std::string& text) const
{
    XrPath path = XR_NULL_PATH;
    XR_CHECKED(xrStringToPath, m_instance, text.c_str(), &path);
    return path;
}

const Hands::Profile* Hands::FindProfile(Side hand) const
{
    auto state = Make<XrInteractionProfileState>(XR_TYPE_INTERACTION_PROFILE_STATE);
    // OpenXR answers this only once action sets are attached, which the constructor has seen to.
    XR_CHECKED(xrGetCurrentInteractionProfile, m_session, m_handPaths[hand], &state);
    for (const Profile& profile : k_profiles)
    {
        // With no controller active the runtime reports the null path, which equals none of these,
        // so the result is null, as it is for a controller missing from the table.
        if (ToPath(profile.path) == state.interactionProfile)
            return &profile;
    }
    return nullptr;
}

void Hands::Sync()
{
    // The null path stands for no restriction, so both hands are synced together.
    const XrActiveActionSet active{m_actionSet.get(), XR_NULL_PATH};
    const XrActionsSyncInfo info{XR_TYPE_ACTIONS_SYNC_INFO, nullptr, 1, &active};
    // Without input focus OpenXR returns a success code here but leaves the actions inactive, and
    // `Get` then reads them as zero.
    XR_CHECKED(xrSyncActions, m_session, &info);
}

// One body for the boolean, float and vector queries: the caller passes the OpenXR function
// together with the matching structure type, and `State` is deduced from the function.
template <class State>
auto Hands::Get(XrResult (*get)(XrSession, const XrActionStateGetInfo*, State*), XrStructureType type, Action action,
                Side hand) const
{
    const XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO, nullptr, m_actions[action], m_handPaths[hand]};
    auto state = Make<State>(type);
    Check(get(m_session, &info, &state), "xrGetActionState");
    // An inactive action reads as false or zero. That covers actions a controller has no binding
    // for, such as the second button on a Vive wand.
    return state.isActive ? state.currentState : decltype(state.currentState){};
}

Vive::ControllerState Hands::Read(Side hand, const Vive::ControllerState& previous) const
{
    const auto bit = [&](Action action, Vive::ButtonId button) {
        return Get(xrGetActionStateBoolean, XR_TYPE_ACTION_STATE_BOOLEAN, action, hand) ? Bit(button) : 0;
    };
    const auto pulled = [&](float value, Vive::ButtonId button) {
        // With the trigger at 0.5, a previous press compares against 0.45 and holds, while no
        // previous press compares against 0.55 and stays off. Inputs bound to a click arrive as 0
        // or 1 and pass both thresholds cleanly.
        return value > (previous.pressed & Bit(button) ? k_releaseBelow : k_pressAbove) ? Bit(button) : 0;
    };

    const XrVector2f pad = Get(xrGetActionStateVector2f, XR_TYPE_ACTION_STATE_VECTOR2F, Pad, hand);
    const float trigger = Get(xrGetActionStateFloat, XR_TYPE_ACTION_STATE_FLOAT, Trigger, hand);
    const float grip = Get(xrGetActionStateFloat, XR_TYPE_ACTION_STATE_FLOAT, Grip, hand);

    Vive::ControllerState state;
    // Axis 0 is the pad or stick, axis 1 the trigger and axis 2 the grip; the last two stay at
    // zero.
    state.axes = {glm::vec2(pad.x, pad.y), glm::vec2(trigger, 0), glm::vec2(grip, 0), glm::vec2(0), glm::vec2(0)};
    state.pressed = bit(Menu, Vive::MenuButton) | bit(A, Vive::AButton) | bit(PadClick, Vive::PadButton) |
                    pulled(trigger, Vive::TriggerButton) | pulled(grip, Vive::GripButton);
    // Not every button can feel a finger, but one that is pressed has one on it.
    state.touched = state.pressed | bit(MenuTouch, Vive::MenuButton) | bit(ATouch, Vive::AButton) |
                    bit(PadTouch, Vive::PadButton) | bit(TriggerTouch, Vive::TriggerButton);
    return state;
}

std::optional<glm::mat4> Hands::Locate(Side hand, XrSpace base, XrTime time) const
{
    // Empty when the runtime cannot place the hand at that time; the choice of a substitute is
    // left to the caller.
    const std::optional<glm::mat4> aim = XR::Locate(m_aimSpaces[hand].get(), base, time);
    // Multiplied on the right, the tilt turns the pose about its own origin: the direction changes
    // and the position stays.
    return aim ? std::optional(*aim * glm::mat4(glm::transpose(k_pointerTilt3))) : std::nullopt;
}

void Hands::Vibrate(Side hand, int microseconds)
{
    const XrHapticActionInfo info{XR_TYPE_HAPTIC_ACTION_INFO, nullptr, m_actions[Vibration], m_handPaths[hand]};
    // OpenXR counts in nanoseconds, so 500 microseconds become 500000. The conversion to the
    // 64-bit `XrDuration` comes before the multiplication, because 3 seconds would already
    // overflow an `int`. The last value is full amplitude.
    const XrHapticVibration vibration{XR_TYPE_HAPTIC_VIBRATION, nullptr, XrDuration(microseconds) * 1000,
                                      XR_FREQUENCY_UNSPECIFIED, 1};
    // A pulse that fails is only not felt; a lost session shows at the next frame.
    xrApplyHapticFeedback(m_session, &info, reinterpret_cast<const XrHapticBaseHeader*>(&vibration));
}
} // namespace ZR::VR::XR
