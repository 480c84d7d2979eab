/*
 * Builds, connects, hands out and takes down the managers of the application. The constructor
 * creates the project host and the libraries and, with a window, the other managers, in an order
 * that gives each what it is passed. The managers live in one structure, and the getters return
 * plain pointers into it, null for what does not exist yet or any more. Managers given the Core
 * itself look others up later, while those given a services bundle receive the pointers of that
 * moment. The projects are owned here too, and are closed before the menus and the VR selector go.
 */
#include "core.h"

#include "application/coreprojecthost.h"
#include "application/monitorlaser.h"
#include "application/usergeometrysync.h"
#include "application/useruploads.h"
#include "audio/audiorecorder.h"
#include "audio/scene/audioscene.h"
#include "avatarmanager/avatarmanager.h"
#include "aws/ec2handler.h"
#include "aws/s3handler.h"
#include "aws/ssmhandler.h"
#include "capture/capturemanager.h"
#include "cloudxr/cloudxrconcierge.h"
#include "common/csharpcallback.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cards/notebookimport.h"
#include "datalibraries/narrationlibrary.h"
#include "datalibraries/presentationlibrary.h"
#include "datalibraries/pythonscriptlibrary.h"
#include "datalibraries/shadersettinglibrary.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "datalibraries/supplementallibrary.h"
#include "datalibraries/teleprompterscriptlibrary.h"
#include "datalibraries/volumelibrary.h"
#include "exhibra/presentationsdatasupplier.h"
#include "exhibra/relay/exhibrarelay.h"
#include "exhibra/viewdatasupplier.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/confirmationprompt.h"
#include "handheld/flipmenu.h"
#include "handheld/tablet.h"
#include "handheld/wristwatch.h"
#include "hud/hud.h"
#include "inputmanager/inputmanager.h"
#include "interactiveobject/objectscene.h"
#include "interactiveobject/spheres/primativemeshrenderer.h"
#include "ipc/nnglistener.h"
#include "keyframes/currentkeyframe.h"
#include "keyframes/keyframemanager.h"
#include "materialmanager/materialfactory.h"
#include "menustates/menuhost.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "multiplayer/multiplayerserver.h"
#include "multiplayer/serversecretaryrelay.h"
#include "narration/narrationplayer.h"
#include "online/dde/ddehandler.h"
#include "online/userauthenticator.h"
#include "presentations/learningmodulestate.h"
#include "presentations/presentationmanager.h"
#include "presentations/roomexercisestage.h"
#include "projectfileio/masks/maskoctreerasterextractor.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "room/roommanager.h"
#include "sphinxvoicecontroller/voicecommandmanager.h"
#include "stage/confettimanager.h"
#include "stage/dronecamera.h"
#include "stage/imagearc.h"
#include "stage/imagerender.h"
#include "stage/podium.h"
#include "stage/slidepreview.h"
#include "stage/teleprompter.h"
#include "statesync/worldstate.h"
#include "toolchain/menus/wristmenu.h"
#include "virtualdisplay/virtualdisplay.h"
#include "vrselector/screensaver.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrtextengine/fontdescription.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"

namespace
{
/// Lends the menus what they ask of the application, as the Core holds it at the time.
class CoreMenuHost final : public MenuHost
{
public:
    // Keeps the Core alone and looks things up on each call, because projects come and go and
    // several managers, the key frames among them, are created after this host.
    explicit CoreMenuHost(Core& core) : m_core(core) {}

    BaseProject* GetLoadedProject() const override { return m_core.GetProject(); }
    VoxelProject* GetCurrentProject() const override { return m_core.GetCurrentProject(); }
    bool HasAttachedProject() const override { return m_core.HasAttachedProject(); }
    std::vector<VoxelProject*> GetOpenVolumes() const override { return ::GetOpenVolumes(*m_core.GetProjectHost()); }
    void ResetProjectSelection() const override { m_core.ResetProjectSelection(); }
    void CloseProjects() override { m_core.CloseProjects(); }
    VoxelProject& LoadEmptyVolume() override
    {
        // Closes the old projects before the new volume is constructed, so that the two do not
        // exist side by side. SetProject would close them too, but only after the construction.
        m_core.CloseProjects();
        auto* volume = new VoxelProject(&m_core, false);
        // The Core owns the volume from here on. It is installed before Init, so GetProject()
        // already returns it while Init runs.
        m_core.SetProject(volume);
        volume->Init();
        // Valid until the project is replaced or closed.
        return *volume;
    }
    void UpdateWorldStateKeyFrame() override { ::UpdateWorldStateKeyFrame(m_core); }
    void ResetCameraTransformation() override { m_core.GetKeyFrameManager()->ResetCameraTransformation(); }
    // Dereferences the screen saver, which is created after the menus and taken down after them.
    bool IsExhibitMode() const override { return m_core.GetScreenSaver()->GetIsExhibitMode(); }
    bool IsScreenSaverOn() const override { return m_core.GetScreenSaver()->GetIsScreenSaverOn(); }
    ZR::EventManager* GetEventManager() const override { return m_core.GetEventManager(); }
    InputManager* GetInputManager() const override { return m_core.GetInputManager(); }
    VoiceCmd::VoiceCommandManager* GetVoiceCommandManager() const override { return m_core.GetVoiceCommandManager(); }
    SceneServices GetSceneServices() const override { return m_core.GetSceneServices(); }
    SessionServices GetSessionServices() const override { return m_core.GetSessionServices(); }
    const NarrationStatus* GetNarrationStatus() const override { return m_core.GetNarrationStatus(); }

private:
    Core& m_core;
};
} // namespace

/// In the order of their creation.
struct Core::Managers
{
    // Members are destroyed in reverse order of declaration, whatever the order of the Create
    // calls. The instanced mesh renderer, for example, is created early but declared far below the
    // camera and the material factory that it refers to, so it goes before them. Place a new
    // member after those it uses in its destructor.
    std::unique_ptr<CoreProjectHost> projectHost;
    std::unique_ptr<VolumeLibrary> volumeLibrary;
    std::unique_ptr<SupplementalLibrary> supplementalLibrary;
    std::unique_ptr<NarrationLibrary> narrationLibrary;
    std::unique_ptr<PresentationLibrary> presentationLibrary;
    std::unique_ptr<PythonScriptLibrary> pythonScriptLibrary;
    std::unique_ptr<TeleprompterScriptLibrary> teleprompterScriptLibrary;
    std::unique_ptr<ShaderSettingLibrary> shaderSettingLibrary;
    std::unique_ptr<CardManager> cardManager;

    std::unique_ptr<ZR::EventManager> eventManager;
    std::unique_ptr<NarrationPlayer> narrationPlayer;
    std::unique_ptr<GeometryRenderer> geometryRenderer;
    std::unique_ptr<UserGeometrySync> userGeometrySync;
    std::unique_ptr<InputManager> inputManager;
    std::unique_ptr<MaterialFactory> materialFactory;
    std::unique_ptr<ObjectScene> objectScene;
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<VirtualDisplay> mirrorDisplay;
    std::unique_ptr<Tablet> tablet;
    std::unique_ptr<Wristwatch> wristwatch;
    std::unique_ptr<AudioRecorder> audioRecorder;
    // Declared before the menus, which are given a reference to it, so it outlives them.
    std::unique_ptr<CoreMenuHost> menuHost;
    std::unique_ptr<MenuStateMachine> menus;

    std::unique_ptr<RoomManager> room;
    std::unique_ptr<UserAuthenticator> userAuthenticator;
    std::unique_ptr<ExhibraRelay> exhibraRelay;
    std::unique_ptr<ZR::VRWorldTransform> worldTransform;
    std::unique_ptr<LabelTextureFactory> labelTextureFactory;
    std::unique_ptr<VoiceCmd::VoiceCommandManager> voiceCommands;

    std::unique_ptr<ZR::Camera> camera;
    std::unique_ptr<KeyFrameManager> keyFrameManager;
    std::unique_ptr<VRSelector> vrSelector;
    std::unique_ptr<ScreenSaver> screenSaver;
    std::unique_ptr<MonitorLaser> monitorLaser;
    std::unique_ptr<CaptureManager> captureManager;
    std::unique_ptr<ImageRender> imageRender;
    std::unique_ptr<AvatarManager> avatarManager;
    std::unique_ptr<DroneCamera> droneCamera;
    std::unique_ptr<Teleprompter> teleprompter;
    std::unique_ptr<AudioScene> audioScene;

    std::unique_ptr<MultiplayerServer> localServer;
    // Declared before the client, which is given a pointer to it.
    std::unique_ptr<StateSync::WorldState> worldState;
    std::unique_ptr<MultiplayerClient> multiplayerClient;
    std::unique_ptr<SupplementalFileManager> supplementalFileManager;
    std::unique_ptr<PresentationManager> presentationManager;
    std::unique_ptr<ConfettiManager> confettiManager;
    std::unique_ptr<ServerSecretaryRelay> serverSecretaryRelay;
    std::unique_ptr<HUD> hud;
    std::unique_ptr<DDEHandler> ddeHandler;
    std::unique_ptr<ViewDataSupplier> viewDataSupplier;
    std::unique_ptr<PresentationsDataSupplier> presentationsDataSupplier;
    std::unique_ptr<NNGListener> nngListener;
    std::unique_ptr<ImageArc> imageArc;
    std::unique_ptr<SlidePreview> slidePreview;
    /// Installed; not owned.
    Preview* preview = nullptr;
    std::unique_ptr<Podium> podium;
    std::unique_ptr<MaskOctreeRasterExtractor> maskOctreeExtractor;
    std::unique_ptr<PrimativeMeshRenderer> instancedMeshRenderer;
    std::unique_ptr<ConfirmationPrompt> confirmationPrompt;
    std::unique_ptr<FlipMenu> flipMenu;
    std::unique_ptr<S3Handler> s3Handler;
    std::unique_ptr<EC2Handler> ec2Handler;
    std::unique_ptr<SSMHandler> ssmHandler;
    std::unique_ptr<CloudXRConcierge> cloudXRConcierge;
    std::unique_ptr<LearningModuleState> learningModuleState;

    // Normally empty by the time the members are destroyed, since the destructor of Core has
    // closed both projects.
    std::unique_ptr<BaseProject> project;
    std::unique_ptr<VoxelProject> attachedProject;
};

namespace
{
template <class T, class... Arguments>
T& Create(std::unique_ptr<T>& manager, Arguments&&... arguments)
{
    // The pointer is stored once the constructor has finished. A manager that asks the Core for
    // itself while it is being constructed gets null, but an Init chained to the result finds it
    // in place.
    manager = std::make_unique<T>(std::forward<Arguments>(arguments)...);
    return *manager;
}

// Needs the scene services, the event manager and the object scene to exist already, since it
// passes on the first two and adds the display's handle to the third.
VirtualDisplay& CreateDisplay(std::unique_ptr<VirtualDisplay>& display, Core& core, glm::ivec2 dpi)
{
    constexpr glm::ivec2 k_grid(30, 2);
    constexpr float k_radius = 1.175f, k_halfHeight = 0.4f, k_halfAngle = 0.5f;
    Create(display).Init(core.GetSceneServices(), core.GetEventManager(), core.GetMaterialFactory(), k_grid.x, k_grid.y,
                         {k_radius, k_halfHeight}, k_halfAngle, dpi);

    // Shared between the object scene and the display, which are both given it.
    const auto handle = std::make_shared<InteractivePoint>();
    core.GetObjectScene()->AddObject(handle);
    display->SetHandleObject(handle);
    return *display;
}

// Both functions look things up when they are called and not now, so they follow the current
// state. They keep a reference to the Core, which must outlive them.
MonitorLaserServices GetMonitorLaserServices(const Core& core)
{
    const auto mirror = [&core] {
        const VRSelector& selector = *core.GetVRSelector();
        return HeadsetMirror{selector.GetVR()->GetSplitEyeDisplay(), selector.GetCurrentState() == VRSelector::Oculus};
    };
    const auto isShown = [&core] {
        // Dereferences the drone camera, which is created after the laser, so it must not be
        // called until the window managers are complete.
        return core.GetVRSelector()->ShouldUseVirtualDisplay() && !core.GetDroneCamera()->GetIsDroneEnabled() &&
               !IsCapturingKeyFrames(core);
    };
    return {core.GetSceneServices(), mirror, isShown};
}
} // namespace

// Without a window only the project host and the libraries exist, and the getters of the other
// managers return null. The dpi is not used then.
Core::Core() : Core(glm::ivec2(0), false) {}

// The structure is allocated before the body runs, because the getters dereference it and the
// managers created below may call them through `this`.
Core::Core(glm::ivec2 dpi, bool hasWindow) : m_managers(std::make_unique<Managers>())
{
    Create(m_managers->projectHost, *this);
    if (hasWindow)
        LoadFontStyles();
    CreateLibraries();
    if (!hasWindow)
        return;
    // Needs the card manager's database, and so follows the libraries.
    ImportNotebook(GetCardManager()->GetDatabase());
    CreateWindowManagers(dpi);
}

void Core::CreateLibraries()
{
    Managers& m = *m_managers;

    // Each library is filled as soon as it exists, before the next one is created. The card
    // manager is the exception: it has no reload here and is given the Core instead.
    Create(m.volumeLibrary).ReloadLibrary();
    Create(m.supplementalLibrary).ReloadLibrary();
    Create(m.narrationLibrary).ReloadLibrary();
    Create(m.presentationLibrary).ReloadLibrary();
    Create(m.pythonScriptLibrary).ReloadLibrary();
    Create(m.teleprompterScriptLibrary).ReloadLibrary();
    Create(m.shaderSettingLibrary).ReloadLibrary();
    Create(m.cardManager, this);
}

// The order matters. Arguments such as `*m.camera` dereference a manager and `.get()` copies its
// pointer, so whatever is passed must have been created further up. When moving a line, check its
// arguments and the services bundles it asks for.
void Core::CreateWindowManagers(glm::ivec2 dpi)
{
    Managers& m = *m_managers;

    // First, since the input manager subscribes to it and the displays are given it.
    Create(m.eventManager);
    // Before the managers that follow the narration's status.
    Create(m.narrationPlayer, this);
    Create(m.geometryRenderer).CreatePrograms();
    Create(m.inputManager).Subscribe(*m.eventManager);
    Create(m.materialFactory).LoadMaterialList();
    // Before the displays, whose handles are added to it.
    Create(m.objectScene);
    Create(m.worldTransform);
    Create(m.labelTextureFactory);
    Create(m.camera);
    // Completes what GetSceneServices() returns. The managers that take that bundle come after
    // this line, as they would otherwise receive null pointers.
    Create(m.instancedMeshRenderer, *m.materialFactory, *m.camera);
    CreateDisplay(m.display, *this, dpi);
    CreateDisplay(m.mirrorDisplay, *this, dpi).SetMode(VirtualDisplay::Curved);
    Create(m.tablet, this).Init({780, 520}, {72, 72});
    Create(m.wristwatch, GetSceneServices()).Init();
    Create(m.audioRecorder);
    Create(m.menuHost, *this);
    Create(m.menus, m.display.get()).SetMirrorDisplay(m.mirrorDisplay.get());
    // Follows the creation, so GetMenuStateMachine() already works inside Init. The host is usable
    // only in part at this point: the screen saver and the key frame manager, which it
    // dereferences, are created further down.
    m.menus->Init(this, *m.menuHost);
    // Comes after Init, and is owned by the menus that it refers to.
    m.menus->SetWristMenu(std::make_unique<WristMenu>(*m.menus));

    Create(m.room);
    Create(m.userAuthenticator);
    // Receives the room before the room's own Init, which has to wait for the session and the HUD.
    Create(m.exhibraRelay).SetRoomManager(m.room.get(), m.userAuthenticator.get());
    Create(m.voiceCommands);

    Create(m.keyFrameManager, this);
    Create(m.vrSelector, this);
    Create(m.screenSaver, this);
    // Given two functions that ask the VR selector, which is created just above, for its state.
    Create(m.monitorLaser, GetMonitorLaserServices(*this));
    Create(m.captureManager, this);
    Create(m.imageRender, m.geometryRenderer.get(), m.vrSelector.get());
    Create(m.droneCamera, this);
    // Refers to a library, to the scene services and to the narration player, all of which exist
    // by now.
    Create(m.teleprompter, *m.teleprompterScriptLibrary, GetSceneServices(), *m.narrationPlayer).Init();
    Create(m.audioScene, this);

    Create(m.localServer);
    // Reset before the client is given a pointer to it.
    Create(m.worldState).Reset();
    // Completes GetSessionServices(), which pairs this client with the world state. Taken any
    // sooner, the bundle would hold a null client.
    Create(m.multiplayerClient, m.worldState.get());
    // Those that follow the session, once it is there.
    Create(m.userGeometrySync, *m.geometryRenderer, GetSessionServices(), *m.narrationPlayer);
    Create(m.avatarManager, GetSessionServices(), *m.narrationPlayer);
    Create(m.supplementalFileManager, this);
    Create(m.presentationManager, this);
    Create(m.confettiManager, GetSceneServices(), GetSessionServices(), *m.narrationPlayer);
    Create(m.serverSecretaryRelay);
    // Also takes the VR selector by reference. The room's Init below passes the HUD on, so the HUD
    // has to come first.
    Create(m.hud, GetSceneServices(), GetSessionServices(), *m.vrSelector).Init({1920, 1080}, {50, 50});
    // Once the session, the HUD and the key frames that it follows are there.
    m.room->Init(GetRoomServices());
    Create(m.ddeHandler, *m.multiplayerClient, *m.narrationPlayer, *m.audioRecorder);
    Create(m.viewDataSupplier);
    Create(m.presentationsDataSupplier);
    Create(m.nngListener, this);
    // Asks for the preview on each call, because the slide preview does not exist yet and
    // SetPreview can install another one later.
    Create(m.imageArc, *m.imageRender, [this] { return GetPreview(); });
    Create(m.slidePreview, *m.supplementalLibrary, *m.supplementalFileManager)
        .SetStage({m.imageRender.get(), m.objectScene.get()});
    // Follows SetStage, so that the image render and the object scene are known when it builds.
    m.slidePreview->Build();
    // The slide preview is the one installed at the start. This pointer does not own it; the
    // member above does.
    m.preview = m.slidePreview.get();
    Create(m.podium, this);
    Create(m.maskOctreeExtractor, this);
    Create(m.confirmationPrompt, GetSceneServices());
    // Takes the podium by reference, and so comes after it.
    Create(m.flipMenu, GetSceneServices(), GetSessionServices(), *m.vrSelector, *m.podium).Init();
    // The three cloud handlers keep to the account's pointer given here, which is why the
    // destructor takes them down before the authenticator.
    Create(m.s3Handler, m.userAuthenticator.get());
    Create(m.ec2Handler, m.userAuthenticator.get());
    Create(m.ssmHandler, m.userAuthenticator.get());
    Create(m.cloudXRConcierge);
    // Comes last, since it is given the VR selector and the HUD, and the whole Core as well. It
    // takes over the exercise stage made here.
    Create(m.learningModuleState, this, std::make_unique<RoomExerciseStage>(this), m.vrSelector.get(), m.hud.get());
}

/// Those that still call on other managers as they go are taken down first; the rest follow in reverse order.
Core::~Core()
{
    // The structure is still there throughout this body, so the getters go on working. `reset`
    // clears a pointer before it deletes the object, so a getter returns null from the moment that
    // its manager begins to go. Without a window most of these are null already, and resetting
    // them does nothing.
    Managers& m = *m_managers;

    // Its exercises take back their buttons, menus and subscriptions.
    m.learningModuleState.reset();
    m.nngListener.reset();
    // Was given the room and the authenticator, so it goes while both still exist.
    m.exhibraRelay.reset();
    // The cloud handlers use the account until their transfer threads have stopped.
    m.s3Handler.reset();
    m.ec2Handler.reset();
    m.ssmHandler.reset();
    // After the relay and the three handlers, which were all given a pointer to it.
    m.userAuthenticator.reset();
    m.captureManager.reset();
    // The menus, the VR selector and the scene still exist here, so projects can reach them while
    // they are destroyed.
    CloseProjects();
    // Before the screen saver and the VR selector, since the menus ask for the screen saver
    // through their host.
    m.menus.reset();

    m.screenSaver.reset();
    m.vrSelector.reset();
}

// Takes ownership and closes the attached project as well. Null leaves no project open. The
// project that is already held must not be passed, since it is deleted first.
void Core::SetProject(BaseProject* project)
{
    CloseProjects();
    m_managers->project.reset(project);
}

void Core::SetAttachedProject(VoxelProject* project)
{
    // Cleared in a step of its own, so that the old project's destructor finds no attached
    // project. With the second line alone it would find the new one. The project already attached
    // must not be passed.
    m_managers->attachedProject.reset();
    m_managers->attachedProject.reset(project);
}

void Core::CloseProjects()
{
    // The main project goes first. While it is destroyed, GetProject() returns null and the
    // attached one can still be reached.
    m_managers->project.reset();
    m_managers->attachedProject.reset();
}

VoxelProject* Core::GetCurrentProject() const
{
    VoxelProject* attached = GetAttachedProject();
    // The attached project counts only while it is marked current. With a main volume A and an
    // attached B, this gives B if B is marked and A otherwise; A's own mark is not looked at.
    return attached && attached->GetIsCurrent() ? attached : BaseProject::ToVoxelProject(GetProject());
}

VoxelProject* Core::GetPreviousProject() const
{
    VoxelProject* attached = GetAttachedProject();
    // The counterpart of GetCurrentProject: with A and an attached B it gives whichever of them
    // that one does not. With nothing attached, both give the main project.
    return attached && !attached->GetIsCurrent() ? attached : BaseProject::ToVoxelProject(GetProject());
}

bool Core::HasBoundProject() const
{
    const VoxelProject* current = GetCurrentProject();
    // True while the main project is the current one and the attached project is bound. As soon as
    // the attached project becomes current, it is false, whatever the binding.
    return current && !current->GetIsAttached() && HasAttachedProject() && GetAttachedProject()->GetIsBound();
}

void Core::ResetProjectSelection() const
{
    for (VoxelProject* volume : GetOpenVolumes(*GetProjectHost()))
    {
        // Marks each open volume except the attached one, so GetCurrentProject() falls back on the
        // main project and GetPreviousProject() gives the attached one.
        volume->SetIsCurrent(volume != GetAttachedProject());
        volume->SetMoveMeshOnly(false);
    }
    if (HasAttachedProject())
        GetAttachedProject()->SetIsBound(true);
}

void Core::LoadFontStyles() { LoadFontDescription(); }

void Core::CloseTevoranFromLayoutManager()
{
    // Does nothing if no callback is installed.
    if (m_closeCallback)
        m_closeCallback->PerformVoidCallback();
}

// clang-format off
BaseProject* Core::GetProject() const { return m_managers->project.get(); }
VoxelProject* Core::GetAttachedProject() const { return m_managers->attachedProject.get(); }
bool Core::HasAttachedProject() const { return GetAttachedProject() != nullptr; }

// The libraries exist with or without a window.
VolumeLibrary* Core::GetVolumeLibrary() const { return m_managers->volumeLibrary.get(); }
SupplementalLibrary* Core::GetSupplementalLibrary() const { return m_managers->supplementalLibrary.get(); }
SupplementalFileManager* Core::GetSupplementalFileManager() const
{
    return m_managers->supplementalFileManager.get();
}
NarrationLibrary* Core::GetNarrationLibrary() const { return m_managers->narrationLibrary.get(); }
PresentationLibrary* Core::GetPresentationLibrary() const { return m_managers->presentationLibrary.get(); }
PythonScriptLibrary* Core::GetPythonScriptLibrary() const { return m_managers->pythonScriptLibrary.get(); }
TeleprompterScriptLibrary* Core::GetTeleprompterScriptLibrary() const { return m_managers->teleprompterScriptLibrary.get(); }
ShaderSettingLibrary* Core::GetShaderSettingLibrary() const { return m_managers->shaderSettingLibrary.get(); }
CardManager* Core::GetCardManager() const { return m_managers->cardManager.get(); }

// From here on, the managers are null in a Core without a window, except for the project host.
ZR::EventManager* Core::GetEventManager() const { return m_managers->eventManager.get(); }
InputManager* Core::GetInputManager() const { return m_managers->inputManager.get(); }
MonitorLaser* Core::GetMonitorLaser() const { return m_managers->monitorLaser.get(); }
VoiceCmd::VoiceCommandManager* Core::GetVoiceCommandManager() const { return m_managers->voiceCommands.get(); }
VRSelector* Core::GetVRSelector() const { return m_managers->vrSelector.get(); }
ScreenSaver* Core::GetScreenSaver() const { return m_managers->screenSaver.get(); }

ZR::Camera* Core::GetCamera() const { return m_managers->camera.get(); }
KeyFrameManager* Core::GetKeyFrameManager() const { return m_managers->keyFrameManager.get(); }
ZR::VRWorldTransform* Core::GetVRWorldTransform() const { return m_managers->worldTransform.get(); }
RoomManager* Core::GetRoom() const { return m_managers->room.get(); }
ObjectScene* Core::GetObjectScene() const { return m_managers->objectScene.get(); }
PrimativeMeshRenderer* Core::GetInstancedMeshRenderer() const { return m_managers->instancedMeshRenderer.get(); }
GeometryRenderer* Core::GetGeometryRenderer() const { return m_managers->geometryRenderer.get(); }
ZR::IMaterialFactory* Core::GetMaterialFactory() const { return m_managers->materialFactory.get(); }
LabelTextureFactory* Core::GetLabelTextureFactory() const { return m_managers->labelTextureFactory.get(); }

SceneServices Core::GetSceneServices() const
{
    // Filled by position, so the order has to match the fields of SceneServices. The pointers are
    // those of this moment; a manager created later does not appear in a bundle taken before.
    return {GetCamera(),      GetVRWorldTransform(),  GetGeometryRenderer(),    GetInstancedMeshRenderer(),
            GetObjectScene(), GetMaterialFactory(), GetLabelTextureFactory()};
}
RoomServices Core::GetRoomServices() const
{
    // The pointers are fixed when this is called, so the HUD and the session must exist by then.
    // The two functions at the end are asked each time, because a project can open or close and a
    // capture can start or stop later.
    return {GetSceneServices(),
            GetSessionServices(),
            GetNarrationStatus(),
            GetHUD(),
            GetRoom(),
            [this] { return GetProject() != nullptr; },
            [this] { return IsCapturingKeyFrames(*this); }};
}
CaptureManager* Core::GetCaptureManager() const { return m_managers->captureManager.get(); }
DroneCamera* Core::GetDroneCamera() const { return m_managers->droneCamera.get(); }
AudioScene* Core::GetAudioScene() const { return m_managers->audioScene.get(); }
NarrationPlayer* Core::GetNarrationPlayer() const { return m_managers->narrationPlayer.get(); }
// The same object as GetNarrationPlayer() returns, but only to read its status.
const NarrationStatus* Core::GetNarrationStatus() const { return m_managers->narrationPlayer.get(); }
AudioRecorder* Core::GetAudioRecorder() const { return m_managers->audioRecorder.get(); }

MenuStateMachine* Core::GetMenuStateMachine() const { return m_managers->menus.get(); }
VirtualDisplay* Core::GetVirtualDisplay() const { return m_managers->display.get(); }
HUD* Core::GetHUD() const { return m_managers->hud.get(); }
Tablet* Core::GetTablet() const { return m_managers->tablet.get(); }
Wristwatch* Core::GetWristwatch() const { return m_managers->wristwatch.get(); }
FlipMenu* Core::GetFlipMenu() const { return m_managers->flipMenu.get(); }
ConfirmationPrompt* Core::GetConfirmationPrompt() const { return m_managers->confirmationPrompt.get(); }

StateSync::WorldState* Core::GetWorldState() const { return m_managers->worldState.get(); }
MultiplayerClient* Core::GetMultiplayerClient() const { return m_managers->multiplayerClient.get(); }
// Holds null pointers until the world state and the client have been created.
SessionServices Core::GetSessionServices() const { return {GetMultiplayerClient(), GetWorldState()}; }
ProjectHost* Core::GetProjectHost() const { return m_managers->projectHost.get(); }
ConfettiManager* Core::GetConfettiManager() const { return m_managers->confettiManager.get(); }
PresentationManager* Core::GetPresentationManager() const { return m_managers->presentationManager.get(); }
LearningModuleState* Core::GetLearningModuleState() const { return m_managers->learningModuleState.get(); }
ImageRender* Core::GetImageRender() const { return m_managers->imageRender.get(); }
ImageArc* Core::GetImageArc() const { return m_managers->imageArc.get(); }
Teleprompter* Core::GetTeleprompter() const { return m_managers->teleprompter.get(); }
Podium* Core::GetPodium() const { return m_managers->podium.get(); }
Preview* Core::GetPreview() const { return m_managers->preview; }
// Does not take ownership. Whoever installs a preview has to install another, or null, before
// destroying it, because the image arc goes on asking for the one installed.
void Core::SetPreview(Preview* preview) { m_managers->preview = preview; }

MaskOctreeRasterExtractor* Core::GetMaskOctreeExtractor() const
{
    return m_managers->maskOctreeExtractor.get();
}
MultiplayerServer* Core::GetLocalServer() const { return m_managers->localServer.get(); }
ServerSecretaryRelay* Core::GetServerSecretaryRelay() const { return m_managers->serverSecretaryRelay.get(); }
AvatarManager* Core::GetAvatarManager() const { return m_managers->avatarManager.get(); }
NNGListener* Core::GetNNGListener() const { return m_managers->nngListener.get(); }
UserGeometrySync* Core::GetUserGeometrySync() const { return m_managers->userGeometrySync.get(); }
UserAuthenticator* Core::GetUserAuthenticator() const { return m_managers->userAuthenticator.get(); }
CloudXRConcierge* Core::GetCloudXRConcierge() const { return m_managers->cloudXRConcierge.get(); }
S3Handler* Core::GetS3Handler() const { return m_managers->s3Handler.get(); }
UploadServices Core::GetUploadServices() const
{
    // Can be null, in a Core without a window or after the destructor has reset it. The flag is
    // then false.
    const VRSelector* selector = GetVRSelector();
    return {GetS3Handler(), GetUserAuthenticator(), selector && selector->GetAutoBindSteamVR()};
}
EC2Handler* Core::GetEC2Handler() const { return m_managers->ec2Handler.get(); }
SSMHandler* Core::GetSSMHandler() const { return m_managers->ssmHandler.get(); }
DDEHandler* Core::GetDDEHandler() const { return m_managers->ddeHandler.get(); }
ExhibraRelay* Core::GetExhibraRelay() const { return m_managers->exhibraRelay.get(); }
PresentationsDataSupplier* Core::GetPresentationsDataSupplier() const { return m_managers->presentationsDataSupplier.get(); }
ViewDataSupplier* Core::GetViewDataSupplier() const { return m_managers->viewDataSupplier.get(); }
// clang-format on
