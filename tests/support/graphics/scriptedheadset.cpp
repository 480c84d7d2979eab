/*
 * Stands in for the Vive and Oculus runtimes, both driven by one `ScriptedHeadset` that a test
 * changes between frames. The runtimes read poses, buttons and connections from it, and write back
 * what the code under test did: submitted pictures, haptic pulses and counts of updates and
 * frames. They share `isRunning`, so starting one before the last has stopped fails the test. Vive
 * reports changes as events, found by comparing the script with the previous update, while Oculus
 * reads the script anew on each call. Textures are made and read with OpenGL, so a context must be
 * current.
 */
#include "support/graphics/scriptedheadset.h"

#include "common/controllerframes.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgl/zrglname.h"
#include "zrframework/zrvr/vivevr/vivecontroller.h"

#include <utility>

using namespace ZR::VR;
using Button = IController::Button;

namespace
{
// The script has z up. The matrices apply from right to left: orientation, position, then the
// change of axes, where the transpose of a rotation is its inverse.
glm::mat4 ToTracked(const ScriptedHeadset::Pose& pose)
{
    return glm::transpose(k_xRotation90) * glm::translate(glm::mat4(1), pose.position) * glm::mat4(pose.orientation);
}

glm::mat4 EyeToHead(const ScriptedHeadset& script, Side eye)
{
    // Each eye sits half the distance from the middle: 0.064 puts the left at -0.032 and the right
    // at 0.032.
    return glm::translate(glm::mat4(1), {(eye == Left ? -0.5f : 0.5f) * script.eyeDistance, 0, 0});
}

// The caller owns the framebuffer, but not the texture in it. The earlier binding is back on
// return, so the result still has to be bound for use.
ZR::GLFramebuffer FramebufferOf(uint32_t texture)
{
    const ZR::ScopedRenderTarget previous;
    ZR::GLFramebuffer framebuffer = ZR::GLFramebuffer::Create();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return framebuffer;
}

Picture ReadTexture(uint32_t texture, glm::ivec2 size)
{
    const ZR::ScopedRenderTarget previous;
    // Declared after `previous`, so it is deleted first and the caller's binding is restored last.
    const ZR::GLFramebuffer framebuffer = FramebufferOf(texture);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.Get());
    return Picture::Read(size);
}

ZR::GLTexture CreateSRGBTexture(glm::ivec2 size)
{
    ZR::GLTexture texture = ZR::GLTexture::Create();
    glBindTexture(GL_TEXTURE_2D, texture.Get());
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_SRGB8_ALPHA8, size.x, size.y);
    return texture;
}

/// Device 0 is the headset, 1 and 2 the left and right controller, and 3 a base station.
class ScriptedViveRuntime final : public Vive::IRuntime
{
public:
    explicit ScriptedViveRuntime(ScriptedHeadset& script) : m_script(script) {}

    bool Start(std::string& error) override
    {
        EXPECT_FALSE(m_script.isRunning) << "The last device has not stopped its runtime";
        error = "Hmd Not Found";
        // Forgets the controllers of an earlier session, so the first update announces each
        // connected one again.
        m_hands = {};
        m_events = {{Vive::Event::DeviceActivated, Vive::k_headsetDevice}};
        return m_script.isRunning = m_script.isPluggedIn;
    }
    void Stop() override { m_script.isRunning = false; }
    bool HasCompositor() override { return m_script.isPluggedIn; }

    glm::ivec2 GetEyeSize() override { return m_script.eyeSize; }
    glm::mat4 GetEyeToHead(Side eye) override { return EyeToHead(m_script, eye); }
    FieldOfView GetFieldOfView(Side eye) override { return m_script.fov[eye]; }
    TrackingSpace GetTrackingSpace() override { return TrackingSpace::Standing; }

    // The one place where changes in the script become events. A button pressed and released
    // between two calls goes unnoticed.
    void WaitForPoses(std::span<Vive::DevicePose, Vive::k_deviceCount> poses) override
    {
        ++m_script.updates;
        poses[Vive::k_headsetDevice] = {ToTracked(m_script.head), true};
        poses[k_baseStation].isConnected = true;
        for (const Side side : k_sides)
        {
            const ScriptedHeadset::Hand& hand = m_script.hands[side];
            const int device = k_firstHand + side;
            poses[device] = {ToTracked(hand), hand.isConnected};
            // `exchange` stores the new value and returns the old one, so an event is queued only
            // when the connection changes.
            if (std::exchange(m_hands[side].isConnected, hand.isConnected) != hand.isConnected)
                m_events.push_back(
                    {hand.isConnected ? Vive::Event::DeviceActivated : Vive::Event::DeviceDeactivated, device});

            // A disconnected controller counts as one with nothing pressed, so buttons it held are
            // compared as released.
            const Vive::ControllerState state = hand.isConnected ? ToState(hand) : Vive::ControllerState{};
            QueueButtonEvents(m_events, device, std::exchange(m_hands[side].state, state), state);
        }
        // Taken over here rather than read live, so `GetDeviceOfHand` changes its answer in the
        // same update that queues the event.
        if (std::exchange(m_areRolesSwapped, m_script.areRolesSwapped) != m_script.areRolesSwapped)
            m_events.push_back({Vive::Event::RoleChanged});
    }

    void Submit(std::array<uint32_t, 2> eyeTextures) override
    {
        // Copied to main memory at once, so the pictures stay valid when the application draws
        // into its textures again.
        for (const Side eye : k_sides)
            m_script.eyePictures[eye] = ReadTexture(eyeTextures[eye], m_script.eyeSize);
        ++m_script.submittedFrames;
    }

    DeviceType GetDeviceType(int device) override
    {
        if (IsHand(device))
            return DeviceType::Controller;
        return device == Vive::k_headsetDevice ? DeviceType::Hmd : DeviceType::TrackingReference;
    }

    std::string GetProperty(int device, Vive::Property property) override
    {
        if (property == Vive::Property::Manufacturer)
            return m_script.manufacturer;
        if (property == Vive::Property::ModelNumber)
            return IsHand(device) ? m_script.controllerModel : "";
        return "device" + std::to_string(device);
    }

    int GetDeviceOfHand(Side hand) override
    {
        // Swapping exchanges only the roles: the left hand, 0, then finds device 1 + 1 = 2, whose
        // pose and buttons still come from the script's right hand.
        const int side = m_areRolesSwapped ? 1 - hand : int(hand);
        return m_hands[side].isConnected ? k_firstHand + side : Vive::k_noDevice;
    }

    bool IsUserPresent() override { return m_script.isWorn; }

    Vive::ControllerState GetControllerState(int device) override
    {
        EXPECT_TRUE(m_script.isRunning);
        // The state of the last update, so that it agrees with the events queued then. The
        // headset's sensor below is read live.
        if (IsHand(device))
            return m_hands[device - k_firstHand].state;
        return {.pressed = m_script.isWorn ? Bit(Vive::ProximitySensor) : 0};
    }

    std::optional<Vive::Event> PollEvent() override { return TakeFirst(m_events); }

    void TriggerHapticPulse(int device, int, int microseconds) override
    {
        // `at` throws for a device that is not a controller, such as the headset with its index of
        // -1.
        m_script.hands.at(device - k_firstHand).pulses.push_back(microseconds);
    }

private:
    static constexpr int k_firstHand = 1;
    static constexpr int k_baseStation = 3;

    // What the last update reported, kept to find the changes in the next one.
    struct Hand
    {
        bool isConnected = false;
        Vive::ControllerState state;
    };

    static bool IsHand(int device) { return device == k_firstHand || device == k_firstHand + 1; }

    Vive::ControllerState ToState(const ScriptedHeadset::Hand& hand) const
    {
        const bool isMotion = WindowsMRController::IsModel(m_script.controllerModel);
        // Bit numbers in the order of `Button`. In the second set two buttons share number 2, so
        // either of them sets that bit.
        const std::array ids = isMotion ? std::array{7, 32, 2, 34, 33} : std::array{1, 2, 2, 32, 33};

        Vive::ControllerState state;
        for (int button = 0; button < Button::ButtonCount; ++button)
        {
            state.pressed |= hand.pressed[button] ? Vive::Bit(ids[button]) : 0;
            state.touched |= hand.touched[button] ? Vive::Bit(ids[button]) : 0;
        }
        // The stick is on axis 0 for both kinds and is repeated on axis 2 for a motion controller,
        // which moves the grip from axis 2 to 3.
        state.axes[0] = state.axes[isMotion ? 2 : 0] = hand.stick;
        // A pressed trigger reads as fully pulled, so a test need not set `trigger` as well. The
        // grip works the same way.
        state.axes[1].x = hand.pressed[Button::Trigger] ? 1 : hand.trigger;
        state.axes[isMotion ? 3 : 2].x = hand.pressed[Button::Grip] ? 1 : hand.grip;
        return state;
    }

    ScriptedHeadset& m_script;
    std::array<Hand, 2> m_hands;
    bool m_areRolesSwapped = false;
    std::deque<Vive::Event> m_events;
};

// Two images used in turn: one to draw into, and the one committed last, which `SubmitFrame`
// shows.
struct ScriptedSwapChain final : Oculus::ISwapChain
{
    explicit ScriptedSwapChain(glm::ivec2 size) : images{CreateSRGBTexture(size), CreateSRGBTexture(size)} {}

    std::vector<uint32_t> GetTextures() override { return {images[0].Get(), images[1].Get()}; }
    int GetCurrentIndex() override { return current; }
    // With `current` at 0 this commits image 0 and makes 1 the next to draw into.
    void Commit() override { committed = images[std::exchange(current, 1 - current)].Get(); }

    std::array<ZR::GLTexture, 2> images;
    int current = 0;
    // Stays 0 until the first `Commit`, so a chain has to be committed before its layer is
    // submitted.
    uint32_t committed = 0;
};

// Owned by the mirror handed out, while the runtime only watches it. That shows the runtime when
// the mirror is gone, without keeping the texture alive.
struct MirrorImage
{
    ZR::GLTexture texture;
    glm::ivec2 size;
    int eyeCount;
};

struct ScriptedMirror final : Oculus::IMirrorTexture
{
    uint32_t GetTexture() override { return image->texture.Get(); }

    std::shared_ptr<MirrorImage> image;
};

class ScriptedOculusRuntime final : public Oculus::Runtime
{
public:
    explicit ScriptedOculusRuntime(ScriptedHeadset& script) : m_script(script) {}

    bool Start() override
    {
        EXPECT_FALSE(m_script.isRunning) << "The last device has not stopped its runtime";
        return m_script.isRunning = m_script.isPluggedIn;
    }
    void Stop() override
    {
        // The mirror has to be released before the session stops, and an expired pointer proves
        // that it was.
        EXPECT_TRUE(m_mirror.expired()) << "The mirror outlives its session";
        m_script.isRunning = false;
    }

    bool IsHeadsetConnected() override { return m_script.isPluggedIn; }
    bool IsHeadsetMounted() override { return m_script.isWorn; }
    Oculus::HeadsetDescription GetHeadset() override { return {"Scripted", "Oculus", m_script.fov, 90}; }
    glm::ivec2 GetEyeSize(Side) override { return m_script.eyeSize; }
    glm::mat4 GetEyeToHead(Side eye) override { return EyeToHead(m_script, eye); }
    // Each query moves the clock on by a millisecond, so time passes without waiting and no two
    // queries see the same moment.
    double GetSeconds() override { return m_script.seconds += 0.001; }

    std::unique_ptr<Oculus::ISwapChain> CreateSwapChain(glm::ivec2 size) override
    {
        // A size without width gives null, so the caller meets a creation that failed.
        return size.x > 0 ? std::make_unique<ScriptedSwapChain>(size) : nullptr;
    }

    std::unique_ptr<Oculus::IMirrorTexture> CreateMirror(glm::ivec2 size, bool bothEyes) override
    {
        auto mirror = std::make_unique<ScriptedMirror>();
        m_mirror = mirror->image =
            std::make_shared<MirrorImage>(MirrorImage{CreateSRGBTexture(size), size, bothEyes ? 2 : 1});
        return mirror;
    }

    Oculus::TrackingState GetTrackingState() override
    {
        ++m_script.updates;
        Oculus::TrackingState state{ToTracked(m_script.head), {}};
        for (const Side side : k_sides)
        {
            // A hand that is not connected keeps its empty entry.
            if (m_script.hands[side].isConnected)
                state.hands[side] = ToTracked(m_script.hands[side]);
        }
        return state;
    }

    Oculus::InputState GetInputState(Side side) override
    {
        const ScriptedHeadset::Hand& hand = m_script.hands[side];
        // Masks in the order of `Button`; an entry of 0 adds nothing. The left hand's are the
        // right hand's shifted by 8 bits, as 0x2 becomes 0x200.
        const std::array<uint32_t, 5> bits = side == Right ? std::array<uint32_t, 5>{0x2, 0x1, 0, 0x4, 0x10}
                                                           : std::array<uint32_t, 5>{0x200, 0x100, 0, 0x400, 0x1000};
        Oculus::InputState input;
        for (int button = 0; button < Button::ButtonCount; ++button)
        {
            // A pressed trigger shows only as a full `indexTrigger` below, not as a button, though
            // touching it does set a bit.
            input.buttons |= hand.pressed[button] && button != Button::Trigger ? bits[button] : 0;
            input.touches |= hand.touched[button] ? bits[button] : 0;
        }
        input.indexTrigger[side] = hand.pressed[Button::Trigger] ? 1 : hand.trigger;
        input.handTrigger[side] = hand.pressed[Button::Grip] ? 1 : hand.grip;
        input.thumbstick[side] = hand.stick;
        return input;
    }

    void SetVibration(Side hand, float, float amplitude) override
    {
        // An amplitude of zero ends a vibration, so it is not recorded as a pulse.
        if (amplitude > 0)
            m_script.hands[hand].pulses.push_back(int(amplitude));
    }

    void SubmitFrame(const Oculus::Layer& layer) override
    {
        for (const Side side : k_sides)
        {
            const Oculus::Layer::Eye& eye = layer.eyes[side];
            // The cast holds for chains made by `CreateSwapChain`, so a layer must not carry any
            // other kind.
            const uint32_t image = static_cast<ScriptedSwapChain*>(eye.images)->committed;
            m_script.eyePictures[side] = ReadTexture(image, eye.size);
            ShowInMirror(side, image, eye.size);
        }
        ++m_script.submittedFrames;
    }

private:
    void ShowInMirror(Side eye, uint32_t image, glm::ivec2 size)
    {
        const std::shared_ptr mirror = m_mirror.lock();
        // Nothing to do once the mirror has been released. A mirror for one eye shows the left,
        // number 0, and skips the right.
        if (!mirror || eye >= mirror->eyeCount)
            return;

        // Both eyes share the width: in a mirror of 800 pixels the right eye covers 400 to 800.
        const int width = mirror->size.x / mirror->eyeCount;
        // The target's y runs from the height down to 0, which turns the image upside down in the
        // mirror. Both temporary framebuffers live until the end of the statement, so they last
        // through the copy.
        glBlitNamedFramebuffer(FramebufferOf(image).Get(), FramebufferOf(mirror->texture.Get()).Get(), 0, 0, size.x,
                               size.y, eye * width, mirror->size.y, (eye + 1) * width, 0, GL_COLOR_BUFFER_BIT,
                               GL_NEAREST);
    }

    ScriptedHeadset& m_script;
    std::weak_ptr<MirrorImage> m_mirror;
};
} // namespace

// The rotation that turns -z to the direction, which must not be zero.
glm::mat3 ScriptedHeadset::Pose::Facing(glm::vec3 direction)
{
    direction = glm::normalize(direction);
    // Close to the vertical, z no longer works as up because it is parallel to the direction.
    // Looking straight down, +y takes its place; looking straight up, -y does.
    const glm::vec3 up = std::abs(direction.z) < 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, -direction.z, 0);
    return glm::mat3_cast(glm::quatLookAtRH(direction, up));
}

glm::vec3 ScriptedHeadset::Hand::GetTip() const
{
    // Asks a controller with the same pose, so the offset from hand to tip is not repeated here.
    FakeController controller;
    controller.SetPosition(position);
    controller.SetTransform(orientation);
    return controller.GetPointerPosition();
}

// Column 2 is the tilted z axis, and the pointer looks along its negative.
glm::vec3 ScriptedHeadset::Hand::GetPointingDirection() const { return -(orientation * k_pointerTilt3)[2]; }

void ScriptedHeadset::Hand::SetPointer(glm::vec3 tip, glm::vec3 direction)
{
    // The transpose cancels the tilt that `GetPointingDirection` applies, so that returns the
    // given direction, normalized.
    orientation = Facing(direction) * glm::transpose(k_pointerTilt3);
    // Needs the new orientation, because turning the hand moves its tip. The tip shifts along with
    // the position, so adding what is missing once is enough.
    position += tip - GetTip();
}

ScriptedHeadset::ScriptedHeadset()
{
    // Places the hands half a unit apart at a height of 1, so they do not start at the same spot.
    hands[Left].position = {-0.25f, 0.2f, 1.0f};
    hands[Right].position = {0.25f, 0.2f, 1.0f};
}

// The runtime keeps a reference to this object, which therefore has to stay in place for as long
// as the runtime is used.
std::shared_ptr<Vive::IRuntime> ScriptedHeadset::MakeViveRuntime()
{
    return std::make_shared<ScriptedViveRuntime>(*this);
}

std::shared_ptr<Oculus::Runtime> ScriptedHeadset::MakeOculusRuntime()
{
    return std::make_shared<ScriptedOculusRuntime>(*this);
}
