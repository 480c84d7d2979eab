#pragma once

#include <openxr/openxr.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

/// What a test tells the minimal OpenXR runtime, and what that has seen.
struct TestRuntime
{
    static constexpr int k_eyeWidth = 160, k_eyeHeight = 120;
    static constexpr float k_eyeDistance = 0.06f;
    /// Of the left eye; the right is its mirror image.
    static constexpr XrFovf k_fov{-0.8f, 0.6f, 0.5f, -0.7f};

    bool hasHeadset = true;
    /// The session states still to be announced. The runtime adds those of an ordinary start.
    std::deque<XrSessionState> nextStates;
    /// Makes every wait for a frame fail, as when a cable is pulled.
    bool isSessionLost = false;
    XrPosef head{{0, 0, 0, 1}, {0, 1.5f, 0}};
    XrPosef aim{{0, 0, 0, 1}, {0.2f, 1, -0.3f}};
    std::string profile = "/interaction_profiles/htc/vive_controller";
    /// By the full path of an input, such as "/user/hand/right/input/trigger/value". Only a pad or stick has a y.
    std::map<std::string, XrVector2f> inputs;

    /// Each call that was out of order or malformed.
    std::vector<std::string> faults;
    std::set<std::string> suggestedProfiles;
    int liveHandles = 0;
    int framesBegun = 0, framesEnded = 0, framesShown = 0;
    /// RGBA, bottom row first.
    std::array<std::vector<uint8_t>, 2> eyes;
    std::vector<std::pair<std::string, XrDuration>> vibrations;
};

__attribute__((visibility("default"))) TestRuntime& GetTestRuntime();
