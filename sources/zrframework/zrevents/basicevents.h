#pragma once

#include "zrframework/zrevents/keycodes.h"

#include <cstdint>
#include <string>

namespace ZR
{
/// The groups, for event masks, that keep one GUI's events from reaching another.
enum EventGroup : uint8_t
{
    EVENT_GROUP_DESKTOP = 1,
    EVENT_GROUP_RIGHT_HAND = 8,
    EVENT_GROUP_LEFT_HAND = 16,
    EVENT_GROUP_HAND_HELD = 64,
};
} // namespace ZR

namespace ZR::BasicEvents
{
struct OnKeyEvent
{
    int key = 0;       ///< A `KeyCode`.
    int nativeKey = 0; ///< The window system's code.
    int action = 0;    ///< A `KeyAction`.
    int reserved[3] = {};
};

struct OnMouseButtonEvent
{
    int button = 0; ///< A `KeyCode`.
    int action = 0; ///< A `KeyAction`.
};

/// In pixels from the top left of a client area of `width` by `height`.
struct OnMouseMoveEvent
{
    float x = 0;
    float y = 0;
    int width = 0;
    int height = 0;
};

struct OnScrollEvent
{
    float delta = 0;
    bool underPointerOnly = true; ///< A widget reacts only if the pointer `target` is over it.
    int target = 0;
};

struct OnCharEvent
{
    uint32_t codepoint = 0;
};

struct OnJoystickMoveEvent
{
    float axes[4] = {};
};

/// In GUI units: y runs from -1 at the bottom to 1 at the top, x over plus and minus the aspect ratio.
struct GUIPointerMove
{
    float x = 0;
    float y = 0;
    int pointer = 0; ///< 0 or 1; the mouse is 0.
};

struct GUIPointerButton
{
    bool pressed = false;
    mutable bool handled = false; ///< Set by the widget that takes the press, so that later ones leave it.
    int pointer = 0;
};

/// A click or a change of value. Menus find their handler by `action`.
struct GUIAction
{
    std::string action = {};
    std::string argument = {};
    bool checked = false;
    float value0 = 0;
    float value1 = 0;
    bool isClick = true; ///< A widget clears it for a value that is still being dragged.
    int pointer = 0;
};

/// A button went down; its `GUIAction` follows on release.
struct GUIPress
{
    std::string action = {};
    std::string argument = {};
    int pointer = 0;
};

/// A pointer entered or left a button.
struct GUIHover
{
    std::string argument = {};
    int pointer = 0;
    bool entered = false;
};
} // namespace ZR::BasicEvents
