/*
 * Presents an OpenXR session as a Vive-style runtime with numbered devices, polled events and
 * button states. `Start` builds a `Connection` that the other methods use without checking for
 * null, so they are valid only between a successful `Start` and `Stop`. `WaitForPoses` opens a
 * frame and refreshes the hands, queueing events that `PollEvent` hands out later; `Submit` ends
 * the frame. Both run under `Guarded`, which turns an OpenXR error into a lost connection.
 */
#include "zrframework/zrvr/openxr/openxrruntime.h"

#include "zrframework/zrlog.h"
#include "zrframework/zrvr/openxr/xrhands.h"
#include "zrframework/zrvr/openxr/xrheadset.h"

#include <utility>

namespace ZR::VR
{
namespace
{
using namespace Vive;

constexpr int k_firstHandDevice = 1;

/// Everything that lives from `Start` to `Stop`.
struct Connection
{
    struct Hand
    {
        // Null while no known controller is in this hand; this is what decides whether the device
        // counts as connected.
        const XR::Hands::Profile* profile = nullptr;
        ControllerState state;
    };

    XR::Headset headset;
    // Built from the headset's instance and session, so it must be declared after `headset`; it is
    // then also destroyed before it.
    XR::Hands input{headset.GetInstance(), headset.GetSession()};
    std::array<Hand, 2> hands;
    // The headset is there from the start, so its activation is already waiting for the first
    // `PollEvent`.
    std::deque<Event> events{{Event::DeviceActivated, k_headsetDevice}};
    // Once set it stays set until a new `Start` replaces the connection.
    bool isLost = false;
};

class OpenXRRuntime final : public IRuntime
{
public:
    bool Start(std::string& error) override
    {
        try
        {
            // If construction throws, the assignment does not happen and no half-built connection
            // is kept.
            m_xr = std::make_unique<Connection>();
            return true;
        }
        catch (const XR::Error& failure)
        {
            error = failure.what();
            return false;
        }
    }

    void Stop() override { m_xr.reset(); }
    bool HasCompositor() override { return !m_xr->isLost; }

    glm::ivec2 GetEyeSize() override { return m_xr->headset.GetEyeSize(); }
    glm::mat4 GetEyeToHead(Side eye) override { return m_xr->headset.GetEyeToHead(eye); }
    FieldOfView GetFieldOfView(Side eye) override { return m_xr->headset.GetFieldOfView(eye); }

    TrackingSpace GetTrackingSpace() override
    {
        return m_xr->headset.HasStage() ? TrackingSpace::Standing : TrackingSpace::Seated;
    }

    void WaitForPoses(std::span<DevicePose, k_deviceCount> poses) override
    {
        Guarded([&] {
            // Profiles are refreshed before the hands are updated, so that `UpdateHand` already
            // sees a controller that has just appeared or gone.
            if (m_xr->headset.PollEvents())
                RefreshProfiles();
            // Outside a frame the actions are not synced, and `UpdateHand` releases the buttons
            // instead of reading them.
            const bool isInFrame = m_xr->headset.BeginFrame();
            if (isInFrame)
                m_xr->input.Sync();

            poses[k_headsetDevice] = {m_xr->headset.GetHeadPose(), true};
            for (const Side side : k_sides)
                UpdateHand(side, isInFrame, poses[k_firstHandDevice + side]);
        });
    }

    void Submit(std::array<uint32_t, 2> eyeTextures) override
    {
        Guarded([&] { m_xr->headset.EndFrame(eyeTextures); });
    }

    DeviceType GetDeviceType(int device) override
    {
        if (device == k_headsetDevice)
            return DeviceType::Hmd;
        return FindHand(device) ? DeviceType::Controller : DeviceType::Generic;
    }

    std::string GetProperty(int device, Property property) override
    {
        if (device == k_headsetDevice)
            return property == Property::Manufacturer ? GetManufacturer() : "generic_hmd";

        const std::optional<Side> side = FindHand(device);
        if (!side)
            return {};
        // `FindHand` returns a side only if its profile is set, so the pointer is not null here.
        const XR::Hands::Profile& profile = *m_xr->hands[*side].profile;
        return property == Property::Manufacturer ? profile.manufacturer : profile.models[*side];
    }

    int GetDeviceOfHand(Side hand) override
    {
        return m_xr->hands[hand].profile ? k_firstHandDevice + hand : k_noDevice;
    }

    /// A runtime takes the focus away when the headset is taken off.
    bool IsUserPresent() override { return m_xr->headset.IsFocused(); }

    ControllerState GetControllerState(int device) override
    {
        if (const std::optional<Side> side = FindHand(device))
            return m_xr->hands[*side].state;
        // The headset has one button, its proximity sensor, held down for as long as the user is
        // present.
        return {.pressed = device == k_headsetDevice && IsUserPresent() ? Bit(ProximitySensor) : 0};
    }

    std::optional<Event> PollEvent() override { return TakeFirst(m_xr->events); }

    void TriggerHapticPulse(int device, int /*axis*/, int microseconds) override
    {
        if (const std::optional<Side> side = FindHand(device))
            m_xr->input.Vibrate(*side, microseconds);
    }

private:
    void Guarded(const auto& work)
    {
        try
        {
            // After a loss the work is skipped, so poses stay as the caller passed them and
            // nothing more is submitted.
            if (!m_xr->isLost)
                work();
        }
        catch (const XR::Error& failure)
        {
            Print(LogWarning, "%s", failure.what());
            m_xr->isLost = true;
        }
    }

    void RefreshProfiles()
    {
        for (const Side side : k_sides)
        {
            const XR::Hands::Profile* profile = m_xr->input.FindProfile(side);
            // Profiles point into one static table, so comparing addresses tells whether the
            // controller has changed.
            if (std::exchange(m_xr->hands[side].profile, profile) == profile)
                continue;
            // What was held is let go while its controller is still known.
            SetState(side, {});
            // Changing straight from one kind of controller to another queues only an activation,
            // with no deactivation before it.
            m_xr->events.push_back(
                {profile ? Event::DeviceActivated : Event::DeviceDeactivated, k_firstHandDevice + side});
        }
    }

    void UpdateHand(Side side, bool isInFrame, DevicePose& pose)
    {
        pose.isConnected = m_xr->hands[side].profile != nullptr;
        if (!isInFrame || !pose.isConnected)
        {
            // An empty state lets go of whatever was held, so no button stays down while the hand
            // cannot be read.
            SetState(side, {});
            return;
        }

        const XR::Headset& headset = m_xr->headset;
        // If the hand cannot be located, the pose already in the caller's array is kept.
        pose.tracked =
            m_xr->input.Locate(side, headset.GetRoomSpace(), headset.GetDisplayTime()).value_or(pose.tracked);
        // The previous state goes in because the trigger and grip thresholds depend on whether
        // they were already pressed.
        SetState(side, m_xr->input.Read(side, m_xr->hands[side].state));
    }

    void SetState(Side side, const ControllerState& state)
    {
        // The exchange stores the new state and yields the old one, so the queue gets both sides
        // of the change.
        QueueButtonEvents(m_xr->events, k_firstHandDevice + side, std::exchange(m_xr->hands[side].state, state), state);
    }

    /// Empty unless the device is a controller that is connected.
    std::optional<Side> FindHand(int device) const
    {
        const int side = device - k_firstHandDevice;
        // The range is checked before the index is used: device 0 gives side -1 and device 3 gives
        // side 2, and both come back empty.
        return (side == Left || side == Right) && m_xr->hands[side].profile ? std::optional(Side(side)) : std::nullopt;
    }

    /// OpenXR names no maker, and what callers want to know is the kind of controller.
    std::string GetManufacturer() const
    {
        // The left hand is asked first, so it decides when the two hands hold different kinds.
        for (const Connection::Hand& hand : m_xr->hands)
        {
            if (hand.profile)
                return hand.profile->manufacturer;
        }
        return {};
    }

    std::unique_ptr<Connection> m_xr;
};
} // namespace

std::shared_ptr<Vive::IRuntime> CreateOpenXRRuntime() { return std::make_shared<OpenXRRuntime>(); }
} // namespace ZR::VR
