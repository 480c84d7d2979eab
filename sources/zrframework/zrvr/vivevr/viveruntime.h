#pragma once

#include "zrframework/zrvr/tracking.h"

#include <array>
#include <deque>
#include <optional>
#include <span>

/// What `ViveVR` needs of a runtime: numbered devices that come and go, their input, and a compositor.
namespace ZR::VR::Vive
{
constexpr int k_deviceCount = 64;
constexpr int k_headsetDevice = 0;
constexpr int k_noDevice = -1;
constexpr int k_axisCount = 5;
constexpr int k_longestPulseMicroseconds = 3999;

/// Bit numbers in `ControllerState`. Each axis has a button: the pad's click, the trigger, the stick's click.
enum ButtonId : int
{
    MenuButton = 1,
    GripButton = 2,
    AButton = 7,
    ProximitySensor = 31,
    PadButton = 32,
    TriggerButton = 33,
    StickButton = 34
};

constexpr uint64_t Bit(int button) { return uint64_t(1) << button; }

struct ControllerState
{
    uint64_t pressed = 0;
    uint64_t touched = 0;
    std::array<glm::vec2, k_axisCount> axes{};
};

struct DevicePose
{
    glm::mat4 tracked{1};
    bool isConnected = false;
};

enum class Property
{
    Manufacturer,
    ModelNumber,
    RenderModelName
};

struct Event
{
    enum Type
    {
        DeviceActivated,
        DeviceDeactivated,
        RoleChanged,
        DeviceUpdated,
        Button
    };

    Type type = DeviceUpdated;
    int device = k_noDevice;
    int button = 0;
    ButtonAction action = ButtonAction::Press;
};

/// For runtimes that poll their input: queues the events that lead from one state to the next.
void QueueButtonEvents(std::deque<Event>& events, int device, const ControllerState& from, const ControllerState& to);
std::optional<Event> TakeFirst(std::deque<Event>& events);

/// Frame thread only, with the OpenGL context current. All but `Start` need a started runtime; any device number is
/// safe to ask about.
class IRuntime
{
public:
    virtual ~IRuntime() = default;

    /// On failure nothing is left running, and `error` says why in English. It can be started again after `Stop`.
    virtual bool Start(std::string& error) = 0;
    virtual void Stop() = 0;
    /// False once the headset or its runtime has gone.
    virtual bool HasCompositor() = 0;

    virtual glm::ivec2 GetEyeSize() = 0;
    virtual glm::mat4 GetEyeToHead(Side eye) = 0;
    virtual FieldOfView GetFieldOfView(Side eye) = 0;
    virtual TrackingSpace GetTrackingSpace() = 0;

    /// Waits until it is time to draw, and predicts the poses for the moment the frame will be shown. Poses that it
    /// cannot tell stay as they are.
    virtual void WaitForPoses(std::span<DevicePose, k_deviceCount> poses) = 0;
    /// Takes the left and right GL_RGBA8 textures, bottom row first and already encoded as sRGB.
    virtual void Submit(std::array<uint32_t, 2> eyeTextures) = 0;

    virtual DeviceType GetDeviceType(int device) = 0;
    /// Empty if there is none.
    virtual std::string GetProperty(int device, Property property) = 0;
    virtual int GetDeviceOfHand(Side hand) = 0;
    virtual bool IsUserPresent() = 0;

    virtual ControllerState GetControllerState(int device) = 0;
    virtual std::optional<Event> PollEvent() = 0;
    virtual void TriggerHapticPulse(int device, int axis, int microseconds) = 0;
};
} // namespace ZR::VR::Vive
