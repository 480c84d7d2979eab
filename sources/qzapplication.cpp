/*
 * Carries the application from start to end and passes the host's calls on to the objects that do
 * the work. SetupFileSystem comes before Init, which uses the build number it reads and the shader
 * folder it sets. Init creates the core and, where there is a window, the stage with its renderer,
 * updater and input; calls that need a picture therefore test m_stage, and others m_core. Update
 * then advances a frame and DrawAll draws it. Projects are opened by way of the volume library and
 * the card manager, and Free takes everything down in the reverse direction, the stage before the
 * core it refers to.
 */
#include "qzapplication.h"

#include "aboutjsonparser.h"
#include "application/desktopinput.h"
#include "application/framerenderer.h"
#include "application/frameupdater.h"
#include "application/stereocapture.h"
#include "application/viewerplacement.h"
#include "avatarmanager/avatarmanager.h"
#include "aws/awscore.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cardmanager/cardrestorer.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/voxels/readers/dicom/dicomreader.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "inputmanager/inputmanager.h"
#include "keyframes/keyframemanager.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "online/dde/ddehandler.h"
#include "online/http/service.h"
#include "online/versionchecker.h"
#include "platform/account.h"
#include "platform/knownfolders.h"
#include "presentations/learningmodulestate.h"
#include "presentations/presentationmanager.h"
#include "profiler/profilerwindow.h"
#include "projectfileio/project.h"
#include "room/roommanager.h"
#include "sphinxvoicecontroller/voicecommandmanager.h"
#include "stage/dronecamera.h"
#include "taskmanager/taskmanager.h"
#include "toolchain/toolchain.h"
#include "tutorial/tutorial.h"
#include "usagereporter/usagereporter.h"
#include "vrselector/screensaver.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrassert.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/camerafreeflightcontroller.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrzipreader.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgl/zrglcontext.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrmaterials/zrmaterialmanager.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrtextengine/textengine.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <sstream>
#include <thread>

using namespace ZR::BasicEvents;

namespace
{
constexpr std::chrono::milliseconds k_discoveryTime(300);
constexpr int k_httpConnections = 2;

// The places are tried in order and the first file that opens wins, so an archive beside the
// working folder's parent comes before one next to the module. If none opens, the handle returned
// is not valid.
ZR::FileHandle OpenDataArchive()
{
    const fs::path libraryFolder = Platform::GetModuleFolder();
    const std::pair<fs::path, ZR::Location::Type> places[] = {
        {"../data.zr", ZR::Location::WorkingDir},
        {"data.zr", ZR::Location::WorkingDir},
        {libraryFolder / "data.zr", ZR::Location::WorkingDir},
        {libraryFolder / "../lib/data.zr", ZR::Location::WorkingDir},
        {"data.zr", ZR::Location::InstallationDir}};
    for (const auto& [path, location] : places)
    {
        if (ZR::FileHandle file = ZR::FileSystem::OpenFile(path, ZR::IFile::FILE_READ, location); file.Valid())
            return file;
    }
    return {};
}

void MountDataArchive()
{
    // Kept for the whole process, so a second setup does not add the archive again. A failed
    // attempt leaves it false, and a later call searches anew.
    static bool mounted = false;
    if (mounted)
        return;

    const ZR::FileHandle zipfile = OpenDataArchive();
    QZASSERT(zipfile.Valid(), "Missing data.zr. Did you run 'buildDataWithArchive.py'?");
    mounted = zipfile.Valid();
    if (!mounted)
        return;

    // LoadConfig runs after the archive is mounted, so this setting has to come from the early
    // lookup.
    const std::string key = ConfigManager::GetEarlyStringVariable("archiveKey", ZR::k_defaultArchiveKey);
    ZR::FileSystem::AddArchive(std::make_shared<ZR::ZipReader>(zipfile, key.c_str()));
}

// One number fills all three components, so the sky's luminance becomes (0.5, 0.5, 0.5). A
// parameter that the materials do not have is passed over.
void SetRoomLighting()
{
    const std::pair<const char*, float> lights[] = {
        {"u_sunDirection", 1}, {"u_sunLuminance", 1}, {"u_skyLuminance", 0.5f}};
    ZR::MaterialManager& materials = *ZR::MaterialManager::GetInstance();
    for (const auto& [name, value] : lights)
    {
        if (const ZR::Parameter* parameter = materials.FindGlobal(name))
            parameter->SetVec3(materials.GetGlobalValues(), glm::vec3(value));
    }
}

/// The green screen and the stress test last for one run only, and a user needs a name.
void PrepareSettings()
{
    // Values below k_noSkybox are raised to it, while k_noSkybox itself and greater values keep
    // the user's choice.
    if (ConfigManager::GetIntVariable("skyboxID") < ZR::SceneRenderer::k_noSkybox)
        ConfigManager::SetIntVariable("skyboxID", ZR::SceneRenderer::k_noSkybox);
    ConfigManager::SetBoolVariable("dvrStressTest", false);
    if (ConfigManager::GetStringVariable("avatarName").empty())
        ConfigManager::SetStringVariable("avatarName", Platform::GetAccountName());
}

/// The project's name in the library, where it is entered if need be. An entry of that name that leads to a project
/// keeps its path, unless it is a placeholder's.
std::string EnterInLibrary(VolumeLibrary& library, const fs::path& path, const char* placeholderName)
{
    // The library stores absolute paths, and the file's stem is the name: "cases/heart.abc" is
    // entered as "heart".
    const fs::path file = fs::absolute(ProjectIO::FindProjectFile(path));
    const std::string name = file.stem().string();
    // A placeholder starts from a blank entry, so the test below writes it anew with the current
    // path each time.
    VolumeLibrary::LibraryEntry entry =
        name == placeholderName ? VolumeLibrary::LibraryEntry() : library.GetEntry(name);
    // A stale entry is repaired, not replaced: its name and path are set and its other fields stay
    // as they were.
    if (entry.name.empty() || !ProjectIO::IsAProjectFile(entry.path))
    {
        entry.name = name;
        entry.path = file.string();
        library.PutEntry(entry);
    }
    else if (boost::system::error_code ignored; !fs::equivalent(entry.path, file, ignored))
    {
        // The project is later opened by name, so the library's path wins over the one asked for.
        // If "heart" is entered from one folder and another folder's "heart" is requested, the
        // first is opened. A failed comparison counts as a difference and also leads here.
        QZWARNING("The library already has a project named %s: opening %s, not %s", name.c_str(), entry.path.c_str(),
                  file.c_str());
    }
    return name;
}

/// A narration plays, or a presentation runs: either places the viewer itself.
bool IsPresenting(const Core& core)
{
    // Either manager may be null, which counts as not playing.
    const NarrationPlayer* narration = core.GetNarrationPlayer();
    const PresentationManager* presentations = core.GetPresentationManager();
    return (narration && narration->GetState() == NarrationPlayer::Playing) ||
           (presentations && presentations->GetState() == PresentationManager::Playing);
}
} // namespace

// Holds what exists only while there is a window to draw in. Members are built in the order
// declared, so freeFlight must stay above the renderer and the updater, whose constructors take
// it; it is also destroyed after them.
struct qzApplication::Stage
{
    Stage(qzApplication& app, Core& core)
        : freeFlight(core.GetVRWorldTransform()),
          renderer(app, core, freeFlight),
          updater(app, core, freeFlight),
          input(core)
    {
    }

    // Null until InitStage fills it, after the stage itself has been made.
    std::shared_ptr<Toolchain> toolchain;
    ZR::CameraFreeFlightController freeFlight;
    FrameRenderer renderer;
    FrameUpdater updater;
    DesktopInput input;
    ProfilerWindow profiler;
};

// Defined here and not in the class, because creating or destroying m_stage needs the complete
// Stage type.
qzApplication::qzApplication() = default;

qzApplication::~qzApplication()
{
    // Free warns when there is no core, so an application that was already freed skips the call.
    if (m_core)
        Free();
}

// The archive is mounted first so that files opened from then on can come out of it.
void qzApplication::SetupFileSystem()
{
    ZR::FileSystem::DumpSystemPaths();
    MountDataArchive();
    ReadBuildInfo();
    ConfigManager::LoadConfig();

    ZR::ShaderManager::GetInstance()->SetBaseFolder("shaders/");
    GUILoader::GetInstance().SetFolder("Menus/");
    ZR::TextureManager::GetInstance()->SetBaseFolder("Textures/");
}

// Prints each line and picks out two values by label. From "BUILD: 1234" m_build becomes "1234";
// the label must be a word of its own, and just the next word is taken. If the file is missing,
// the text stays empty and both members keep their values.
void qzApplication::ReadBuildInfo()
{
    std::string text;
    if (const ZR::FileHandle file = ZR::FileSystem::OpenFile("buildInfo.txt"); file.Valid())
        file.ReadAll(text);

    std::istringstream lines(text);
    for (std::string line; getline(lines, line);)
    {
        Print(LogInfo, "%s", line.c_str());
        std::istringstream words(line);
        if (std::string label; words >> label && (label == "BUILD:" || label == "GIT_DESCRIBE:"))
            words >> (label == "BUILD:" ? m_build : m_gitDescribe);
    }
}

// May be called again: an existing core is freed first, so nothing is set up on top of a running
// one.
int qzApplication::Init()
{
    if (m_core)
        Free();

    ConfigManager::Init();
    WebUtils::Service::GetInstance().Init(k_httpConnections, WebUtils::ConnectionSettings());
    DICOMReader::RegisterDecoderCodecs();
    // Text shaders and the clear values need an OpenGL context, which is absent when the
    // application runs without a window.
    if (m_hasGlfw)
    {
        TextEngine::GetInstance().SetProgram(
            *ZR::ShaderManager::GetInstance()->GetProgram("textShader.fs", "textShader.vs"));
        glClearColor(0, 0, 0, 0);
        glClearDepth(1);
    }

    m_core = std::make_unique<Core>(m_dpi, m_hasGlfw);
    // The card scene takes a reference to the core, so it can be made only once the core exists.
    m_core->GetCardManager()->SetScene(std::make_unique<CoreCardScene>(*m_core));
    if (m_hasGlfw && m_isVoiceWanted)
        m_core->GetVoiceCommandManager()->CreateVoiceController();
    // NVIDIA's extension decides which OpenGL name the core uses to ask for free video memory.
    m_core->SetVRamSizeGLint(CheckExtension("GL_NVX_gpu_memory_info") ? GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX
                                                                      : GL_TEXTURE_FREE_MEMORY_ATI);
    // std::atoi gives 0 for an empty text, so without build information the build number is 0.
    m_core->SetBuildNumber(std::atoi(m_build.c_str()));
    m_about = std::make_unique<AboutJSONParser>();
    m_about->ParseAboutInfo();
    m_versionChecker = std::make_unique<VersionChecker>(m_build, "");
    m_usageReporter = std::make_unique<UsageReporter>(m_build, "");

    // Comes last because the stage uses the core and hands the usage reporter to the toolchain.
    if (m_hasGlfw)
        InitStage();
    return 0;
}

// Sets up everything that needs a window, in dependent order: settings and camera first, then the
// stage, then the toolchain and the objects that are given it.
void qzApplication::InitStage()
{
    Core& core = *m_core;
    ZR::EventManager& events = *core.GetEventManager();
    PrepareSettings();
    core.GetAvatarManager()->AddModel(AvatarManager::k_ownSlot);
    SetRoomLighting();
    RenderSchemes::OpenSchemeFile("shaders/RenderSchemes.xml");

    core.GetCamera()->SetClipPlanes(0.07f, 100);
    // The room's vertical axis is Z. This is set before the camera is placed at the entrance.
    core.GetCamera()->SetUp({0, 0, 1});
    PlaceCameraAtEntrance(core);
    AddIntroTour(core);

    m_stage = std::make_unique<Stage>(*this, core);
    m_stage->freeFlight.SetCamera(core.GetCamera());
    m_stage->freeFlight.SetSpeed(1);
    m_stage->freeFlight.Subscribe(events);

    m_stage->toolchain = std::make_shared<Toolchain>(&core);
    m_stage->toolchain->Init();
    // A plain pointer is passed here: m_usageReporter keeps ownership.
    m_stage->toolchain->SetUsageReporter(m_usageReporter.get());
    core.GetMenuStateMachine()->SetToolchain(m_stage->toolchain);

    // The menus get the toolchain before they are reset, so the root state is entered with it in
    // place.
    core.GetMenuStateMachine()->ResetToRoot();
    core.GetScreenSaver()->SetToolchain(m_stage->toolchain);
    core.GetLearningModuleState()->SetToolchain(m_stage->toolchain);
    core.GetVRSelector()->Init(&events, core.GetMenuStateMachine(), m_stage->toolchain);
    // Acts on release, so holding the key down switches the room once.
    core.GetInputManager()->RegisterKeyCallback(ZR::KEY_N, ZR::ACTION_RELEASED, [this] { ToggleVisibleRoom(); });
    core.GetVoiceCommandManager()->RegisterPushToTalkKey(core.GetInputManager());
    Tutorial::GetInstance().Init(core.GetSceneServices());
    DDEHandler::Init();
    Aws::InitAPI({});
}

// Before Init there is no core to take the handle, and the call has no effect.
void qzApplication::InjectHWND(void* nativeWindow)
{
    if (m_core)
        m_core->InjectHWND(nativeWindow);
}

void qzApplication::Free()
{
    if (!m_core)
    {
        QZWARNING("qzApplication::Free() was called, but qzApplication has already been freed!");
        return;
    }

    // First, so that no task waits for the network and no reply finds its manager gone.
    WebUtils::Service::GetInstance().Shutdown();

    // Pictures and cards that are still being saved must not be lost, nor find their managers gone.
    TaskManager::GetInstance().WaitUntilIdle();
    // Tasks may leave work for the main thread, which is run here while the core and its managers
    // still exist.
    TaskManager::GetInstance().ProcessMainThreadTasks();

    // Closing resets the menus and may move the camera, so it comes before the stage and the core
    // go.
    CloseOpenedProject();
    // The renderer, updater and input were built with references to the core and must be gone
    // before it.
    m_stage.reset();
    m_about.reset();
    m_versionChecker.reset();
    m_usageReporter.reset();
    m_core.reset();
    DICOMReader::CleanupDecoderCodecs();
    DDEHandler::Free();
    Aws::ShutdownAPI({});
    // Mirrors Init and InitStage, which load these two only when there is a window.
    if (m_hasGlfw)
    {
        RenderSchemes::Free();
        TextEngine::GetInstance().Free();
    }
}

void qzApplication::Update(float seconds)
{
    if (!m_stage)
        return;
    // Not at the end of drawing: a hidden window never draws, and a host may render off screen between frames.
    m_stage->renderer.ForgetFrameGeometry();
    // The updater gets the sizes that the renderer holds, so input and drawing agree on the size
    // of the window.
    m_stage->updater.Update(seconds, m_stage->renderer.GetScreenSizes(), m_dpi);
    m_stage->profiler.Update(seconds);
}

void qzApplication::DrawAll()
{
    if (m_stage)
        m_stage->renderer.DrawAll();
}

void qzApplication::SetScreenViewportSize(const ZR::ScreenBufferSizes& sizes)
{
    if (m_stage)
        m_stage->renderer.SetScreenViewportSize(sizes);
    // The drone camera belongs to the core, so its capture size is set even when there is no
    // stage.
    if (m_core && m_core->GetDroneCamera())
        m_core->GetDroneCamera()->SetCaptureSize(sizes);
}

void qzApplication::SetVRViewportSize(const ZR::ScreenBufferSizes& sizes)
{
    if (m_stage)
        m_stage->renderer.SetVRViewportSize(sizes);
}

// Draws into a texture and reads it back through GrabScreen, which relies on that texture still
// being bound. Without a stage, or if drawing fails, the result is an empty Raster.
Raster qzApplication::OffScreenRender(glm::ivec2 size, bool alpha, float fov)
{
    return m_stage && m_stage->renderer.DrawOffScreen(size, fov) ? GrabScreen(size, alpha) : Raster();
}

Raster qzApplication::OffScreenRenderStereoVR(glm::ivec2 size, bool /*alpha*/)
{
    // The width alone sets the panorama's size; the height and the alpha flag have no effect.
    return m_stage ? RenderStereoPanorama(*this, size.x) : Raster();
}

// Reads whichever texture is bound at the time of the call, so the caller has to bind the wanted
// one first. GrabWindow reads the window instead.
Raster qzApplication::GrabScreen(glm::ivec2 size, bool alpha)
{
    return m_stage ? ReadBoundTexture(size, alpha) : Raster();
}

Raster qzApplication::GrabWindow(glm::ivec2 size, bool alpha)
{
    return m_stage ? m_stage->renderer.ReadWindow(size, alpha) : Raster();
}

void qzApplication::GenerateCubeMap()
{
    if (m_stage)
        m_stage->renderer.WriteCubeMap();
}

// Both paths are checked before anything changes, so a bad attached path leaves the library as it
// was. True means that the request was handed to the card manager, not that the project has
// finished opening.
bool qzApplication::OpenProjectByPath(const std::string& path, const std::string& attachedPath, bool placeholder)
{
    const bool hasAttached = !attachedPath.empty();
    if (!m_core || !ProjectIO::IsAProjectFile(path) || (hasAttached && !ProjectIO::IsAProjectFile(attachedPath)))
        return false;

    VolumeLibrary& library = *m_core->GetVolumeLibrary();
    CardManager& cards = *m_core->GetCardManager();
    auto [isShared, card] = cards.GetIsRestoringSharedCard();
    // RestoreState is given names and not paths, so both projects have to be in the library before
    // it runs.
    card.m_projectName = EnterInLibrary(library, path, "empty");
    card.m_projectName_2 = hasAttached ? EnterInLibrary(library, attachedPath, "empty2") : k_noAttachedProject;
    card.m_has_2 = hasAttached;
    cards.RestoreState(card, isShared, placeholder);
    return true;
}

// Does nothing without an open project, so the menus, the voice rules and the viewer's place are
// then left alone too.
void qzApplication::CloseOpenedProject()
{
    if (!m_core || !m_core->GetProject())
        return;

    m_core->CloseProjects();
    if (MenuStateMachine* menus = m_core->GetMenuStateMachine())
        menus->ResetToRoot();
    if (VoiceCmd::VoiceCommandManager* voice = m_core->GetVoiceCommandManager())
        voice->ResetRuleSets();
    // A narration or a presentation that switches projects keeps the viewer where it placed them.
    if (!IsPresenting(*m_core))
        ResetCameraTransformation();
}

void qzApplication::CloseMenus()
{
    // A stage implies a core, since the stage is made after it and destroyed before it. Testing
    // m_stage is therefore enough to use m_core.
    if (m_stage)
        m_core->GetMenuStateMachine()->PopOpenMenus();
}

// Closes the projects directly and resets the menus even if none was open. Unlike
// CloseOpenedProject, it leaves the camera where it is.
void qzApplication::OpenProjectList()
{
    if (!m_stage)
        return;
    m_core->CloseProjects();
    m_core->GetMenuStateMachine()->ResetToRoot();
    m_core->GetMenuStateMachine()->OpenMenu(MenuId::Main);
}

void qzApplication::OpenHelpMenu()
{
    if (!m_stage)
        return;
    // Menus that are already open are closed first, so that the help does not stack on top of
    // them.
    CloseMenus();
    m_core->GetMenuStateMachine()->OpenMenu(MenuId::Help);
}

void qzApplication::ToggleVisibleRoom()
{
    RoomManager& room = *m_core->GetRoom();
    room.SetRoomVisibleState(!room.GetRoomVisibilityState());
    // The state is read back from the room after the change, so the session is told what the room
    // now reports.
    m_core->GetMultiplayerClient()->UpdateIsRoomOn(room.GetRoomVisibilityState());
    m_core->GetEventManager()->Post(GUIAction{"button_octreeTab", "refresh"}, ZR::EVENT_GROUP_DESKTOP);
}

// The intro sequence is asked for only with a project open and no virtual display in use.
void qzApplication::OnShow()
{
    if (m_core && m_core->GetProject() && !m_core->GetVRSelector()->ShouldUseVirtualDisplay())
        m_core->GetKeyFrameManager()->SetPlayIntroSequence(true);
}

// With a virtual display the viewer is not moved; the entrance placement is for the desktop
// camera.
void qzApplication::ResetCameraTransformation()
{
    if (m_stage && !m_core->GetVRSelector()->ShouldUseVirtualDisplay())
        PlaceCameraAtEntrance(*m_core);
}

std::vector<ServerInfo> qzApplication::DiscoverLocalServers()
{
    if (!m_stage)
        return {};

    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    client.Init();
    client.DiscoverLocalServers();
    // Blocks the calling thread for 300 ms while servers answer. The single Update after it lets
    // the client take in what has arrived, and a server that answers later is not in the returned
    // list.
    std::this_thread::sleep_for(k_discoveryTime);
    client.Update(0.1f);
    return client.GetLocalServerList();
}

void qzApplication::OnKeyPressed(const OnKeyEvent& event)
{
    if (m_stage)
        m_stage->input.OnKey(event);
}

void qzApplication::OnMouseMove(const OnMouseMoveEvent& event)
{
    // Mouse events go along with the renderer's screen sizes, which the input needs to relate a
    // position to the window.
    if (m_stage)
        m_stage->input.OnMouseMove(event, m_stage->renderer.GetScreenSizes());
}

void qzApplication::OnMousePressed(const OnMouseButtonEvent& event)
{
    if (m_stage)
        m_stage->input.OnMouseButton(event, m_stage->renderer.GetScreenSizes());
}

// Characters, scrolling and the joystick skip DesktopInput and are posted unchanged to the event
// manager's listeners.
void qzApplication::OnCharEvent(const ZR::BasicEvents::OnCharEvent& event)
{
    if (m_stage)
        m_core->GetEventManager()->Post(event);
}

void qzApplication::OnScrollEvent(const ZR::BasicEvents::OnScrollEvent& event)
{
    if (m_stage)
        m_core->GetEventManager()->Post(event);
}

void qzApplication::OnJoystickMove(const OnJoystickMoveEvent& event)
{
    if (m_stage)
        m_core->GetEventManager()->Post(event);
}

void qzApplication::OnHotKey(int id)
{
    // Hot keys with any other id are ignored.
    if (m_stage && id == k_profilerHotKey)
        m_stage->profiler.Open();
}

void qzApplication::OnIconifyEvent(bool iconified)
{
    if (m_stage)
        m_stage->renderer.SetIconified(iconified);
}

// The controller lives inside the stage, so the pointer is valid only until Free and must not be
// kept beyond it.
ZR::CameraFreeFlightController* qzApplication::GetCameraController()
{
    return m_stage ? &m_stage->freeFlight : nullptr;
}

MultiplayerServer* qzApplication::GetLocalServer() { return m_core ? m_core->GetLocalServer() : nullptr; }

// Sharing keeps the toolchain itself alive, but it was built with the core's plain address, so a
// holder must not use it after Free.
std::shared_ptr<Toolchain> qzApplication::GetToolchain() const { return m_stage ? m_stage->toolchain : nullptr; }

int GetBuildNumber() { return -1; }
