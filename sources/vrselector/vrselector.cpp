#include "vrselector/vrselector.h"

#include "audio/audiodeviceselector.h"
#include "audio/scene/audioscene.h"
#include "capture/capturecallbackreceiver.h"
#include "capture/capturemanager.h"
#include "cloudxr/cloudxrconcierge.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "desktop/desktopwindow.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "handheld/wristwatch.h"
#include "keyframes/keyframemanager.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "stage/dronecamera.h"
#include "taskmanager/taskmanager.h"
#include "toolchain/toolchaincontrols.h"
#include "tutorial/tutorial.h"
#include "vrselector/projecttitle.h"
#include "vrselector/selectorpanel.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrtextengine/textengine.h"
#include "zrframework/zrvr/nullvr.h"
#include "zrframework/zrvr/oculusvr/oculusvr.h"
#include "zrframework/zrvr/openxr/openxrruntime.h"
#include "zrframework/zrvr/vivevr/vivevr.h"

#include <utility>

using namespace ZR::BasicEvents;

static_assert(VRSelector::k_errorTextCapacity == ViveVR::k_errorTextCapacity);

namespace
{
constexpr glm::ivec2 k_screenshotSize(2560, 1440);
constexpr float k_screenshotMessageSeconds = 2;
constexpr float k_bindAttemptSeconds = 20;
constexpr float k_statusReportSeconds = 35;
/// A server whose headset nobody has worn for this long is reported stale.
constexpr float k_staleAfterSeconds = 1200;

void SaveCatalogueImage(Raster picture)
{
    WritePngFile(std::move(picture), ZR::FileSystem::GenDateTimeSecStr() + ".png", ZR::Location::UserPictures, true);
}

HeadsetChoice ChoiceOf(VRSelector::State state)
{
    switch (state)
    {
    case VRSelector::Off:
        return HeadsetChoice::Off;
    case VRSelector::Choosing:
        return HeadsetChoice::Choosing;
    case VRSelector::Oculus:
    case VRSelector::OpenVR:
        return HeadsetChoice::InUse;
    }
    return HeadsetChoice::Off;
}
} // namespace

VRSelector::VRSelector(Core* core)
    : m_core(core),
      m_panel(std::make_unique<SelectorPanel>()),
      m_viveRuntime(ZR::VR::CreateOpenXRRuntime()),
      m_oculusRuntime(std::make_shared<ZR::VR::Oculus::Runtime>())
{
}

VRSelector::~VRSelector() = default;

void VRSelector::Init(ZR::EventManager* events, MenuStateMachine* menus, std::shared_ptr<ToolchainControls> toolchain)
{
    m_menus = menus;
    m_toolchain = std::move(toolchain);
    m_state = Off;
    CreateDesktopDevice();

    m_panel->Load(events);
    UpdateButtons();
    if (events)
    {
        events->Subscribe<OnMouseButtonEvent>(this);
        events->Subscribe<OnMouseMoveEvent>(this);
        events->Subscribe<GUIAction>(this);
    }
}

void VRSelector::SetRuntimes(std::shared_ptr<ZR::VR::Vive::IRuntime> vive,
                             std::shared_ptr<ZR::VR::Oculus::Runtime> oculus)
{
    m_viveRuntime = std::move(vive);
    m_oculusRuntime = std::move(oculus);
}

void VRSelector::ApplyDefaultAudioDevices()
{
    if (AudioScene* audio = m_core->GetAudioScene())
        audio->GetDeviceSelector()->ApplyDefaultDevices();
}

bool VRSelector::TrySetState(State state) { return TrySetState(state, nullptr); }

bool VRSelector::TrySetState(State state, char* errorText)
{
    ApplyDefaultAudioDevices();
    switch (state)
    {
    case Off:
        TurnOff();
        break;
    case Choosing:
        m_panel->ShowMessage("Select VR device:");
        if (std::exchange(m_state, Choosing) > Choosing)
            CreateDesktopDevice();
        break;
    case Oculus:
    case OpenVR:
        TryHeadset(state, errorText);
        break;
    }
    UpdateButtons();
    return m_state == state;
}

void VRSelector::TurnOff()
{
    m_panel->ShowMessage("");
    m_state = Off;
    m_core->GetDroneCamera()->SetDroneEnabled(false);
    CreateDesktopDevice();
    if (VoxelProject* volume = BaseProject::ToVoxelProject(m_core->GetProject()))
        volume->SetFoveated(false);
}

void VRSelector::TryHeadset(State state, char* errorText)
{
    if (StartHeadset(state, errorText))
    {
        m_absenceSeconds = 0;
        EnterVRState(state);
        return;
    }
    m_state = Choosing;
    m_panel->ShowError(state == Oculus ? "No oculus detected" : "No HMD detected");
    CreateDesktopDevice();
}

bool VRSelector::StartHeadset(State state, char* errorText)
{
    ReleaseDevice();
    if (state == Oculus)
    {
        m_device = std::make_shared<OculusVR>(m_oculusRuntime);
        if (!m_device->Init(0, 0))
            return false;
    }
    else
    {
        const auto vive = std::make_shared<ViveVR>(m_viveRuntime);
        m_device = vive;
        if (!vive->InitWithErrorText(0, 0, errorText))
            return false;
    }

    m_device->SetSplitEyeDisplay(ConfigManager::GetBoolVariable("splitEyeDisplay"));
    return m_device->IsReady() && m_device->CreateEyeTargets() == 0;
}

void VRSelector::EnterVRState(State state)
{
    m_core->ResetProjectSelection();
    m_core->GetKeyFrameManager()->SetPlayIntroSequence(false);
    m_state = state;
    m_panel->ShowMessage("");
    // Tools load their controllers' models, which differ between runtimes.
    const State last = std::exchange(m_lastHeadsetState, state);
    if (last != Off && last != state && m_toolchain)
        m_toolchain->InvalidateToolScenes();

    if (BaseProject::ToVoxelProject(m_core->GetProject()))
    {
        for (VoxelProject* volume : GetOpenVolumes(*m_core->GetProjectHost()))
            volume->SetFoveated(true);
    }
}

void VRSelector::CreateDesktopDevice()
{
    ReleaseDevice();
    m_device = std::make_shared<NullVR>();
    m_device->Init(0, 0);
    m_core->GetKeyFrameManager()->ResetCameraTransformation();
}

/// A runtime serves one device at a time, and an open menu is laid out for the device it was opened on.
void VRSelector::ReleaseDevice()
{
    if (AreMenusOpen())
        m_menus->PopState();
    m_device.reset();
}

bool VRSelector::AreMenusOpen() const { return m_menus && m_menus->AreMenusOpen(); }

void VRSelector::Update(ZR::ScreenBufferSizes& sizes, glm::vec2 pointsPerPixel, float seconds)
{
    if (m_state == OpenVR && !m_device->IsReady())
    {
        TurnOff();
        TrySetState(Choosing);
        m_panel->ShowError("No HMD detected");
    }
    if (m_autoBind)
        UpdateAutoBind(seconds);
    if (m_vrOffSeconds > 0 && (m_vrOffSeconds -= seconds) <= 0)
        TrySetState(Off);

    m_sizes = sizes;
    m_titleSeconds += seconds;
    m_panel->SetMuted(m_core->GetMultiplayerClient()->GetIsMuted());
    m_panel->SetFullscreen(GetFullscreen());
    m_panel->SetVisible(!m_hidden && (ShouldUseVirtualDisplay() || !AreMenusOpen()));
    m_panel->Update(sizes, pointsPerPixel, seconds);
}

void VRSelector::UpdateAutoBind(float seconds)
{
    CloudXRConcierge& concierge = *m_core->GetCloudXRConcierge();
    if (m_state != OpenVR && (m_secondsSinceBindAttempt += seconds) >= k_bindAttemptSeconds)
    {
        char errorText[k_errorTextCapacity] = "";
        TrySetState(OpenVR, errorText);
        m_secondsSinceBindAttempt = 0;
        concierge.SetErrorMessage(errorText);
    }
    if ((m_autoBindSeconds += seconds) >= k_statusReportSeconds)
    {
        ReportToConcierge(concierge);
        m_autoBindSeconds = 0;
    }
    UpdateAbsence(concierge, seconds);
}

/// The first report tells the concierge which machine this is; the later ones how it is used.
void VRSelector::ReportToConcierge(CloudXRConcierge& concierge)
{
    if (!std::exchange(m_hasIntroducedMachine, true))
    {
        // The monitor of the headset runtime only stands in the way on a server, but here it is left running.
        constexpr const char* k_monitorNotice =
            "The SteamVR monitor (vrmonitor.exe) is not needed on this server; it is left running.";
        Print(LogInfo, "%s", k_monitorNotice);
        concierge.SetErrorMessage(k_monitorNotice);
        concierge.SendMacAddress();
        return;
    }
    if (m_absenceSeconds >= k_staleAfterSeconds)
        concierge.SendServerStatus(CloudXRConcierge::Stale);
    else
        concierge.SendServerStatus(m_state == OpenVR ? CloudXRConcierge::Active : CloudXRConcierge::Ready);
}

void VRSelector::UpdateAbsence(CloudXRConcierge& concierge, float seconds)
{
    if (m_state == OpenVR && m_device->IsUserPresent())
        return;
    if (m_state == OpenVR && m_device->WasUserPresent())
    {
        m_absenceSeconds = 0;
        concierge.SetKey("");
    }
    m_absenceSeconds += seconds;
}

void VRSelector::Draw()
{
    if (!m_panel->IsVisible())
        return;

    m_panel->Draw();
    if (const VoxelProject* volume = BaseProject::ToVoxelProject(m_core->GetProject()))
    {
        DrawProjectTitle(volume->GetProjectName(), volume->GetCitation(),
                         {m_sizes.m_framebufferWidth, m_sizes.m_framebufferHeight}, m_titleSeconds);
    }
    TextEngine::GetInstance().Flush();
}

void VRSelector::UpdateButtons() { m_panel->ShowState(ChoiceOf(m_state), m_device->GetSplitEyeDisplay()); }

void VRSelector::EventReceiver_OnEvent(const OnMouseButtonEvent& event)
{
    if (event.button == 0)
        m_panel->SetPointerPressed(event.action == ZR::ACTION_PRESSED);
}

void VRSelector::EventReceiver_OnEvent(const OnMouseMoveEvent& event)
{
    const glm::vec2 window(m_sizes.m_windowWidth, m_sizes.m_windowHeight);
    if (window.y > 0)
        m_panel->MovePointer({(2 * event.x - window.x) / window.y, 1 - 2 * event.y / window.y});
}

void VRSelector::EventReceiver_OnEvent(const GUIAction& event)
{
    using Handler = void (*)(VRSelector&, bool checked);
    static const std::map<std::string, Handler> k_handlers = {
        {"vr_enable", [](VRSelector& self, bool) { self.TrySetState(self.m_state == Off ? Choosing : Off); }},
        {"vr_oculus", [](VRSelector& self, bool) { self.ChooseHeadset(Oculus); }},
        {"vr_vive", [](VRSelector& self, bool) { self.ChooseHeadset(OpenVR); }},
        {"vr_tutorial", [](VRSelector& self, bool) { self.ShowTutorial(); }},
        {"catalogue", [](VRSelector& self, bool) { self.TakeScreenshot(); }},
        {"fullscreen", [](VRSelector& self, bool checked) { self.SetFullscreen(checked); }},
        {"mute_button",
         [](VRSelector& self, bool checked) { self.m_core->GetMultiplayerClient()->SetIsMuted(checked); }},
        {"split_eye", [](VRSelector& self, bool checked) {
             self.m_device->SetSplitEyeDisplay(checked);
             ConfigManager::SetBoolVariable("splitEyeDisplay", checked);
         }}};

    if (const auto handler = k_handlers.find(event.action); handler != k_handlers.end())
        handler->second(*this, event.checked);
    // A click on a check box that was refused must show it as it was.
    UpdateButtons();
}

void VRSelector::ChooseHeadset(State state)
{
    if (m_state == Off || m_state == state)
        return;

    TrySetState(state);
    // The watch sits at a different place on each make of controller.
    if (Wristwatch* watch = m_core->GetWristwatch())
        watch->SetHeadsetType(m_device->GetHeadsetType());
}

void VRSelector::ShowTutorial()
{
    if (m_state != OpenVR)
    {
        m_panel->ShowError("No tutorial available");
        return;
    }
    m_panel->ShowMessage("");
    // The tour begins with no menu open, since its steps teach how to open one.
    while (m_menus && !m_menus->IsAtRoot())
        m_menus->PopState();
    Tutorial::GetInstance().Start();
}

void VRSelector::TakeScreenshot()
{
    if (ShouldUseVirtualDisplay())
    {
        m_panel->ShowError("Use VR camera tool");
        return;
    }

    std::function<void(Raster)> save = SaveCatalogueImage;
    if (m_core->GetProject())
    {
        // Not at once: the picture arrives in the middle of drawing a frame.
        save = [cards = m_core->GetCardManager(), card = m_core->GetCardManager()->CreateCard()](Raster picture) {
            TaskManager::GetInstance().PushTask(
                [=](TaskManager::Continuation& then) { then = [=] { cards->SaveCard(card, picture); }; });
        };
    }
    m_core->GetCaptureManager()->SetReciever(std::make_shared<CaptureCallbackReceiver>(k_screenshotSize, false, save));
    m_panel->ShowMessage("Saving image...");
    m_panel->ClearMessageAfter(k_screenshotMessageSeconds);
}

bool VRSelector::GetFullscreen() const
{
    return DesktopWindow::IsFullscreen(ConfigManager::GetBoolVariable("childWindow"));
}

void VRSelector::SetFullscreen(bool fullscreen)
{
    DesktopWindow::SetFullscreen(fullscreen, ConfigManager::GetBoolVariable("childWindow"));
}
