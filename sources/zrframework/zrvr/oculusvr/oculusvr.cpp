/*
 * Drives a headset through the Oculus runtime. `Init` must succeed before `CreateEyeTargets`,
 * which needs the session. `m_layer` ties the frame together: `CreateEyeTargets` fills in its
 * images and fields of view, `Update` its poses, `GetEyeParameters` reads the view from it, and
 * `SubmitFrame` hands it over and then shows the mirror. Controllers come and go in `Update`, but
 * the listener hears of that, and of buttons, only in `ProcessEvents`.
 */
#include "zrframework/zrvr/oculusvr/oculusvr.h"

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"

#include <thread>
#include <utility>

using namespace ZR::VR;

namespace
{
constexpr int k_supersampling = 2;
constexpr float k_worldScaleInMeters = 500;
// A size no window has, so the next `SubmitFrame` finds a mismatch and rebuilds the mirror.
constexpr glm::ivec2 k_staleMirror(-1);

bool IsEmpty(glm::ivec2 size) { return size.x <= 0 || size.y <= 0; }
} // namespace

OculusVR::OculusVR(std::shared_ptr<Oculus::Runtime> runtime) : m_runtime(std::move(runtime))
{
    Print(LogInfo, "Creating OculusVR");
}

OculusVR::~OculusVR() { Print(LogInfo, "Exiting OculusVR"); }

bool OculusVR::Init(int width, int height)
{
    if (!m_runtime->Start())
        return false;

    // Set only after a successful start, since a non-null session is what marks the runtime as
    // running.
    m_session = MakeSession(m_runtime);
    m_headset = m_session->GetHeadset();
    Print(LogInfo, "VR Product name: %s", m_headset.productName.c_str());
    Print(LogInfo, "VR Manufacturer: %s", m_headset.manufacturer.c_str());
    m_mirrorSize = {width, height};
    m_splitEyeDisplay = true;
    return true;
}

int OculusVR::CreateEyeTargets()
{
    m_layer.worldScaleInMeters = k_worldScaleInMeters;
    for (const Side eye : k_sides)
    {
        const glm::ivec2 size = m_session->GetEyeSize(eye) * k_supersampling;
        std::unique_ptr swapChain = m_session->CreateSwapChain(size);
        if (!swapChain)
        {
            QZERROR("Failed to create a swap chain: %s", m_session->GetLastError().c_str());
            return -1;
        }
        // The layer borrows the swap chain by raw pointer, which must be taken before the next
        // line moves ownership into the eye buffer.
        m_layer.eyes[eye] = {swapChain.get(), size, m_headset.eyeFov[eye], m_session->GetEyeToHead(eye)};
        m_eyeBuffers[eye] = std::make_unique<TextureBuffer>(std::move(swapChain), size);
    }

    RecreateMirror(m_mirrorSize);
    glEnable(GL_FRAMEBUFFER_SRGB);
    return 0;
}

void OculusVR::GetEyeParameters(int eye, EyeParameters& parameters)
{
    m_eyeBuffers.at(eye)->SetAndClearRenderSurface();
    const Oculus::Layer::Eye& view = m_layer.eyes[eye];
    parameters = MakeEyeParameters(view.size, view.pose, view.fov);
}

glm::vec3 OculusVR::GetHeadPosition()
{
    // The midpoint between the eyes serves as the head.
    return (GetRoomPosition(m_layer.eyes[Left].pose) + GetRoomPosition(m_layer.eyes[Right].pose)) / 2.0f;
}

void OculusVR::Update(float seconds)
{
    m_layer.sensorSampleTime = m_runtime->GetSeconds();
    const Oculus::TrackingState tracking = m_runtime->GetTrackingState();
    // Right to left: from eye to head, then from head to tracking space. Both eyes use the same
    // head sample and so stay consistent.
    for (Oculus::Layer::Eye& eye : m_layer.eyes)
        eye.pose = tracking.head * eye.eyeToHead;

    // Must come before the loop below. Afterwards a controller exists exactly when its hand is
    // tracked, which is what makes dereferencing the optional pose valid.
    UpdateControllers(tracking);
    for (const Side side : k_sides)
    {
        if (OculusController* controller = m_hands[side].controller.get())
        {
            controller->SetPose(*tracking.hands[side]);
            controller->SetInputState(m_runtime->GetInputState(side));
            controller->Update(seconds);
        }
    }
}

void OculusVR::UpdateControllers(const Oculus::TrackingState& tracking)
{
    for (const Side side : {Right, Left})
    {
        Hand& hand = m_hands[side];
        // Tracked with a controller, or neither: nothing has changed for this hand.
        if (tracking.hands[side].has_value() == (hand.controller != nullptr))
            continue;

        if (hand.controller)
        {
            std::erase(m_controllers, hand.controller);
            // Also empties `reportedButtons`, so a controller that returns later starts without a
            // history.
            hand = {};
        }
        else
        {
            hand.controller = std::make_shared<OculusController>(side, m_session);
            m_controllers.push_back(hand.controller);
        }
        m_controllersChanged = true;
    }
}

void OculusVR::ProcessEvents(IControllerListener& listener)
{
    for (const Side side : k_sides)
        ReportButtons(side, listener);
    if (std::exchange(m_controllersChanged, false))
        listener.OnControllersChanged(m_controllers, m_hands[Left].controller, m_hands[Right].controller);
}

void OculusVR::ReportButtons(Side side, IControllerListener& listener)
{
    const IControllerPtr controller = m_hands[side].controller;
    if (!controller)
        return;

    const std::vector<int> now = controller->GetButtons();
    // For a new controller `before` is empty, so the loop does not run; its present state becomes
    // the baseline, and no button is reported ahead of the controller itself.
    const std::vector<int> before = std::exchange(m_hands[side].reportedButtons, now);
    for (size_t button = 0; button < before.size(); ++button)
    {
        const auto report = [&](int bit, ButtonAction set, ButtonAction cleared) {
            // XOR leaves the bits that changed. From touched to touched and pressed only the
            // pressed bit differs, so one `Press` is sent and no second `Touch`.
            if ((now[button] ^ before[button]) & bit)
            {
                Notify(listener, now[button] & bit ? set : cleared, controller, m_hands[!side].controller,
                       IController::Button(button));
            }
        };
        report(IController::Touched, ButtonAction::Touch, ButtonAction::Untouch);
        report(IController::Pressed, ButtonAction::Press, ButtonAction::Unpress);
    }
}

void OculusVR::SubmitFrame(const ZR::ScreenBufferSizes& mirrorSizes)
{
    const glm::ivec2 window(mirrorSizes.m_windowWidth, mirrorSizes.m_windowHeight);
    if (window != m_mirrorSize)
        RecreateMirror(window);

    WaitForDisplayPeriod();
    m_runtime->SubmitFrame(m_layer);
    ShowMirror();
}

void OculusVR::WaitForDisplayPeriod()
{
    // At 90 Hz the period is about 11.1 ms. An unknown rate of 0 gives a period of 0 and no wait.
    const double period = m_headset.refreshRate > 0 ? 1.0 / m_headset.refreshRate : 0;
    double now = m_runtime->GetSeconds();
    // The first frame has no predecessor and passes at once. Later ones yield in a loop until the
    // period is over.
    for (; m_lastSubmitTime && now - *m_lastSubmitTime < period; now = m_runtime->GetSeconds())
        std::this_thread::yield();
    m_lastSubmitTime = now;
}

void OculusVR::SetSplitEyeDisplay(bool split)
{
    m_splitEyeDisplay = split;
    m_mirrorSize = k_staleMirror;
}

void OculusVR::RecreateMirror(glm::ivec2 size)
{
    // The framebuffer refers to the mirror's texture, so it goes first.
    m_mirrorFramebuffer.Reset();
    m_mirror.reset();
    // Recorded before the early returns, so a mirror that is empty or cannot be created is not
    // tried again every frame, only when the size differs.
    m_mirrorSize = size;
    if (IsEmpty(size))
        return;

    m_mirror = m_runtime->CreateMirror(size, m_splitEyeDisplay);
    if (!m_mirror)
    {
        Print(LogInfo, "ERROR: Failed to create mirror texture: %s", m_runtime->GetLastError().c_str());
        return;
    }

    m_mirrorFramebuffer = ZR::GLFramebuffer::Create();
    glBindFramebuffer(GL_FRAMEBUFFER, m_mirrorFramebuffer.Get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_mirror->GetTexture(), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void OculusVR::ShowMirror()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!m_mirror)
        return;

    // The mirror holds encoded sRGB values; with conversion off they reach the window unchanged.
    const ZR::ScopedCapability raw(GL_FRAMEBUFFER_SRGB, false);
    const glm::ivec2 size = m_mirrorSize;
    // The source runs from `size.y` down to 0, which flips the image: the mirror has its top row
    // first, the window its bottom row.
    glBlitNamedFramebuffer(m_mirrorFramebuffer.Get(), 0, 0, size.y, size.x, 0, 0, 0, size.x, size.y,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
}
