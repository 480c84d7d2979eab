/*
 * Drives a headset through a runtime interface: it starts the runtime, draws and submits two eyes,
 * and turns the runtime's events into calls to a controller listener. Update waits for new poses,
 * and the eye parameters, the devices' poses and the device list are all taken from them. So
 * ProcessEvents can add a device only after an Update has seen it connected. Each eye is drawn
 * between GetEyeParameters and ResolveEye, and both must be resolved before SubmitFrame, which
 * reads only the resolved pictures. InitWithErrorText and then CreateEyeTargets must succeed
 * before GetEyeParameters, which uses the session unchecked.
 */
#include "zrframework/zrvr/vivevr/vivevr.h"

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrvr/vivevr/vivecontroller.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstdio>
#include <utility>

using namespace ZR::VR;
using namespace ZR::VR::Vive;

namespace
{
// One timer of this length serves both hands and all buttons that may bounce.
constexpr float k_debounceSeconds = 0.2f;

/// The headset or a base station: a pose without input.
class PassiveDevice final : public IController
{
public:
    PassiveDevice(std::string deviceName, int index, DeviceType type)
        : IController(std::move(deviceName), index), m_type(type)
    {
    }

    DeviceType GetType() const override { return m_type; }

private:
    DeviceType m_type;
};
} // namespace

ViveVR::ViveVR(std::shared_ptr<IRuntime> runtime) : m_runtime(std::move(runtime)) { Print(LogInfo, "Creating ViveVR"); }

ViveVR::~ViveVR() { Print(LogInfo, "Exiting ViveVR"); }

bool ViveVR::InitWithErrorText(int, int, char* errorText)
{
    // Letting go of the old session first means that a failed start leaves it null, and IsReady
    // false.
    m_session.reset();
    if (std::string error; !m_runtime->Start(error))
    {
        // A reason of 256 bytes or more is cut to 255, and the text is always terminated.
        if (errorText)
            std::snprintf(errorText, k_errorTextCapacity, "%s", error.c_str());
        QZWARNING("Unable to init VR runtime: %s", error.c_str());
        return false;
    }

    m_session = MakeSession(m_runtime);
    if (!m_session->HasCompositor())
    {
        QZWARNING("Compositor initialization failed. See log file for details\n");
        return false;
    }

    // The first event after a start then rebuilds devices and hands, whatever its type, so devices
    // that were already connected need no event of their own.
    m_isRefreshPending = true;
    m_headsetType = GetHeadsetType();
    // Column 3 holds the eye's offset from the head, so offsets of 0.032 and -0.032 give a
    // distance of 0.064.
    m_eyeDistance = m_session->GetEyeToHead(Right)[3].x - m_session->GetEyeToHead(Left)[3].x;
    return true;
}

int ViveVR::CreateEyeTargets()
{
    m_eyeSize = m_session->GetEyeSize();
    return m_eyes[Left].Create(m_eyeSize) && m_eyes[Right].Create(m_eyeSize) ? 0 : -1;
}

glm::mat4 ViveVR::GetEyeToHead(Side eye)
{
    // Windows Mixed Reality headsets get a pure sideways shift of half the eye distance, without
    // any turn of the eyes that the runtime reports. The type is the one found at the start.
    if (m_headsetType != HeadsetType::WindowsMR && m_headsetType != HeadsetType::WindowsMRMotion)
        return m_session->GetEyeToHead(eye);
    return glm::translate(glm::mat4(1), {(eye == Left ? -0.5f : 0.5f) * m_eyeDistance, 0, 0});
}

void ViveVR::GetEyeParameters(int eye, EyeParameters& parameters)
{
    // The render texture has an sRGB format, so with this on, colours are encoded as they are
    // written. ResolveEye turns it off again.
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_MULTISAMPLE);
    glBindFramebuffer(GL_FRAMEBUFFER, m_eyes.at(eye).renderFramebuffer.Get());
    glViewport(0, 0, m_eyeSize.x, m_eyeSize.y);

    // From the eye to the head first, then from the head to the tracking space.
    const glm::mat4 pose = m_poses[k_headsetDevice].tracked * GetEyeToHead(Side(eye));
    parameters = MakeEyeParameters(m_eyeSize, pose, m_session->GetFieldOfView(Side(eye)));
}

void ViveVR::ResolveEye(int eye)
{
    // The resolved texture keeps the encoded values.
    glDisable(GL_FRAMEBUFFER_SRGB);
    // A multisample blit needs rectangles of equal size, so any scaling is left to Mirror.
    glBlitNamedFramebuffer(m_eyes.at(eye).renderFramebuffer.Get(), m_eyes.at(eye).resolveFramebuffer.Get(), 0, 0,
                           m_eyeSize.x, m_eyeSize.y, 0, 0, m_eyeSize.x, m_eyeSize.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ViveVR::SubmitFrame(const ZR::ScreenBufferSizes& mirrorSizes)
{
    if (IsReady())
        m_session->Submit({m_eyes[Left].resolveTexture.Get(), m_eyes[Right].resolveTexture.Get()});
    Mirror({mirrorSizes.m_framebufferWidth, mirrorSizes.m_framebufferHeight});
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ViveVR::Mirror(glm::ivec2 window)
{
    const ZR::ScopedCapability raw(GL_FRAMEBUFFER_SRGB, false);
    const auto show = [this](Side eye, glm::ivec2 from, glm::ivec2 to) {
        glBlitNamedFramebuffer(m_eyes[eye].resolveFramebuffer.Get(), 0, 0, 0, m_eyeSize.x, m_eyeSize.y, from.x, from.y,
                               to.x, to.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    };

    // A window of 1280 by 720 shows the left eye in columns 0 to 640 and the right in 640 to 1280.
    // For one eye the target runs from row -360 to 1080, of which the window keeps 0 to 720.
    if (m_splitEyeDisplay)
    {
        show(Left, {0, 0}, {window.x / 2, window.y});
        show(Right, {window.x / 2, 0}, window);
    }
    else
    {
        // An eye is about square and a window is wide, so this shows the eye's middle half.
        show(Left, {0, -window.y / 2}, {window.x, window.y * 3 / 2});
    }
}

glm::vec3 ViveVR::GetHeadPosition() { return GetRoomPosition(m_poses[k_headsetDevice].tracked); }

void ViveVR::Update(float seconds)
{
    // This comes before the ready check, so a lost session reads as an absent user. The exchange
    // keeps the previous frame's answer.
    m_wasPresent = std::exchange(m_isPresent, m_session && m_session->IsUserPresent());
    if (m_secondsSinceRelease < k_debounceSeconds)
        m_secondsSinceRelease += seconds;
    if (!IsReady())
        return;

    m_session->WaitForPoses(m_poses);
    for (const IControllerPtr& device : m_controllers)
    {
        SetTrackedPose(*device, m_poses[device->deviceIndex].tracked);
        device->Update(seconds);
    }
}

void ViveVR::ProcessEvents(IControllerListener& listener)
{
    while (const std::optional<Event> event = m_session ? m_session->PollEvent() : std::nullopt)
    {
        // Refreshing before the event is handled lets a button event find its device and hand.
        if (std::exchange(m_isRefreshPending, false))
            RefreshControllers(listener);

        switch (event->type)
        {
        case Event::DeviceActivated:
        case Event::DeviceDeactivated:
        case Event::RoleChanged:
            Print(LogInfo, "VREvent: Tracked device activated/deactivated/RoleChanged");
            RefreshControllers(listener);
            break;
        case Event::DeviceUpdated:
            Print(LogInfo, "VREvent: TrackedDeviceUpdated");
            break;
        case Event::Button:
            HandleButton(*event, listener);
            break;
        }
    }
}

void ViveVR::HandleButton(const Event& event, IControllerListener& listener)
{
    const bool isMotionController = WindowsMRController::IsModel(GetDeviceModel(event.device));
    const IController::Button button =
        isMotionController ? ToMotionControllerButton(event) : ViveController::ToButton(event.button);

    // IsBounce restarts the timer when it accepts a release, so only the releases that may bounce
    // are put to it.
    const bool mayBounce = event.action == ButtonAction::Unpress &&
                           ((button == IController::Grip && GetHeadsetType() == HeadsetType::Oculus) ||
                            (button == IController::Touchpad && isMotionController));
    if (mayBounce && IsBounce())
        return;

    const bool isRight = FindDevice(event.device) == m_hands[Right];
    if (m_hands[isRight])
        Notify(listener, event.action, m_hands[isRight], m_hands[!isRight], button);
}

/// The pad's button only counts while a finger is on the pad, or as the release of a press that counted.
IController::Button ViveVR::ToMotionControllerButton(const Event& event)
{
    const IController::Button button = WindowsMRController::ToButton(event.button);
    if (button != IController::Secondary)
        return button;

    // A press at 0.3, -0.2 counts and sets the flag. If the finger reads 0, 0 by the release, the
    // flag lets that release through and is cleared, so the listener does not miss the end of the
    // press.
    const glm::vec2 finger = m_session->GetControllerState(event.device).axes[0];
    if (finger.x != 0 && finger.y != 0)
    {
        m_isPadAccepted = true;
        return button;
    }
    return event.action == ButtonAction::Unpress && std::exchange(m_isPadAccepted, false) ? button
                                                                                          : IController::Unmapped;
}

bool ViveVR::IsBounce()
{
    // A dropped release does not restart the timer: of releases at 0.5, 0.6 and 0.75 seconds, the
    // second is dropped and the third passes, 0.25 seconds after the first.
    if (m_secondsSinceRelease < k_debounceSeconds)
        return true;
    m_secondsSinceRelease = 0;
    return false;
}

void ViveVR::RefreshControllers(IControllerListener& listener)
{
    // The hands are looked up in the device table, so it must be up to date first.
    RefreshDevices();
    AssignHands();
    listener.OnControllersChanged(m_controllers, m_hands[Left], m_hands[Right]);
}

void ViveVR::RefreshDevices()
{
    for (int index = 0; index < k_deviceCount; ++index)
    {
        IControllerPtr& device = m_devices[index];
        if (device && !m_poses[index].isConnected)
        {
            Print(LogInfo, "Removed OpenVR device: %s", device->name.c_str());
            // The exchange empties the slot and hands the old pointer to the search in the list. A
            // hand may still own the controller afterwards.
            std::erase(m_controllers, std::exchange(device, nullptr));
        }
        else if (!device && m_poses[index].isConnected && (device = CreateDevice(index)))
        {
            Print(LogInfo, "Added OpenVR device: %s", device->name.c_str());
            SetTrackedPose(*device, m_poses[index].tracked);
            m_controllers.push_back(device);
        }
    }
}

IControllerPtr ViveVR::CreateDevice(int index)
{
    const DeviceType type = m_session->GetDeviceType(index);
    // The slot stays empty, so a connected device of this type is asked about again at each
    // refresh.
    if (type == DeviceType::Generic)
        return nullptr;

    const std::string name = m_session->GetProperty(index, Property::RenderModelName);
    if (type != DeviceType::Controller)
        return std::make_shared<PassiveDevice>(name, index, type);
    if (WindowsMRController::IsModel(GetDeviceModel(index)))
        return std::make_shared<WindowsMRController>(name, index, m_session);
    return std::make_shared<ViveController>(name, index, m_session);
}

/// Runtimes swap the roles when the hands cross, but a controller should keep its tools while it stays connected.
void ViveVR::AssignHands()
{
    const int left = m_session->GetDeviceOfHand(Left);
    const int right = m_session->GetDeviceOfHand(Right);
    // With devices 3 and 4 stored, a runtime that now says left 4 and right 3 counts as swapped,
    // and 3 and 4 are kept. The tests for k_noDevice matter at the start: with -1 and -1 stored,
    // left -1 and right 5 would otherwise match and put device 5 in the left hand.
    const bool isSwapped =
        (left != k_noDevice && left == m_handDevices[Right]) || (right != k_noDevice && right == m_handDevices[Left]);
    m_handDevices = isSwapped ? std::array{right, left} : std::array{left, right};

    for (const Side hand : k_sides)
    {
        if (m_handDevices[hand] != k_noDevice)
            m_hands[hand] = FindDevice(m_handDevices[hand]);
    }
}

IControllerPtr ViveVR::FindDevice(int index) const
{
    return index >= 0 && index < k_deviceCount ? m_devices[index] : nullptr;
}

TrackingSpace ViveVR::GetTrackingSpace() { return IsReady() ? m_session->GetTrackingSpace() : TrackingSpace::Seated; }

HeadsetType ViveVR::GetHeadsetType()
{
    const std::string maker = m_session ? m_session->GetProperty(k_headsetDevice, Property::Manufacturer) : "";
    if (maker == "HTC")
        return HeadsetType::Vive;
    if (maker == "Oculus")
        return HeadsetType::Oculus;
    if (maker != "WindowsMR")
        return HeadsetType::Other;

    // The left hand's model is used while the right has no device, so the answer can change as
    // controllers come and go.
    const std::string model = GetControllerModel(m_handDevices[Right] != k_noDevice);
    return WindowsMRController::IsModel(model) ? HeadsetType::WindowsMRMotion : HeadsetType::WindowsMR;
}

bool ViveVR::IsHeadsetWorn()
{
    return m_session && (m_session->GetControllerState(k_headsetDevice).pressed & Bit(ProximitySensor));
}

std::string ViveVR::GetDeviceModel(int device)
{
    return m_session ? m_session->GetProperty(device, Property::ModelNumber) : "";
}
