#pragma once

#include "application/sceneservices.h"

#include <glm/vec2.hpp>

#include <memory>

class AudioRecorder;
class AudioScene;
class AvatarManager;
class BaseProject;
class CSharpCallback;
class DroneCamera;
class CloudXRConcierge;
class ConfettiManager;
class DDEHandler;
class EC2Handler;
class ExhibraRelay;
class CaptureManager;
class CardManager;
class ConfirmationPrompt;
class FlipMenu;
class HUD;
class ImageArc;
class ImageRender;
class InputManager;
class KeyFrameManager;
class LearningModuleState;
class MaskOctreeRasterExtractor;
class MenuStateMachine;
class MonitorLaser;
class MultiplayerServer;
class NNGListener;
class NarrationLibrary;
class NarrationPlayer;
class PresentationLibrary;
class PresentationManager;
class PresentationsDataSupplier;
class Podium;
class Preview;
class PythonScriptLibrary;
class RoomManager;
struct RoomServices;
class S3Handler;
class SSMHandler;
class ScreenSaver;
class ServerSecretaryRelay;
class ShaderSettingLibrary;
class SupplementalFileManager;
class SupplementalLibrary;
class Tablet;
class Teleprompter;
class TeleprompterScriptLibrary;
struct UploadServices;
class UserAuthenticator;
class UserGeometrySync;
class VRSelector;
class ViewDataSupplier;
class VirtualDisplay;
class VolumeLibrary;
class VoxelProject;
class Wristwatch;

namespace VoiceCmd
{
class VoiceCommandManager;
}

/// Owns every long-lived manager and the open projects. The getters lend them; none takes a lock.
/// Built, used and destroyed on the frame thread.
class Core : public ServiceLender
{
public:
    /// The data libraries and the cards alone.
    Core();
    /// With a window, whose OpenGL context must be current, builds all managers. `dpi` sizes the display panels.
    Core(glm::ivec2 dpi, bool hasWindow = true);
    ~Core();

    BaseProject* GetProject() const;
    /// Takes ownership, after deleting the loaded and the attached project.
    void SetProject(BaseProject* project);
    /// A second volume, shown beside the loaded project.
    VoxelProject* GetAttachedProject() const;
    /// Takes ownership, after deleting the attached project.
    void SetAttachedProject(VoxelProject* project);
    bool HasAttachedProject() const;
    void CloseProjects();

    /// The volume that tools and menus act on.
    VoxelProject* GetCurrentProject() const;
    /// The other one of two volumes; with only one, that one.
    VoxelProject* GetPreviousProject() const;
    /// Whether moving the current volume moves the attached one with it.
    bool HasBoundProject() const;
    /// Makes the loaded project current and binds the attached one to it.
    void ResetProjectSelection() const;
    /// What the open projects ask of the application around them; with or without a window.
    ProjectHost* GetProjectHost() const override;

    // Data libraries: these exist with or without a window.
    VolumeLibrary* GetVolumeLibrary() const;
    SupplementalLibrary* GetSupplementalLibrary() const;
    /// With a window only.
    SupplementalFileManager* GetSupplementalFileManager() const;
    NarrationLibrary* GetNarrationLibrary() const;
    PresentationLibrary* GetPresentationLibrary() const;
    PythonScriptLibrary* GetPythonScriptLibrary() const;
    TeleprompterScriptLibrary* GetTeleprompterScriptLibrary() const;
    ShaderSettingLibrary* GetShaderSettingLibrary() const;
    CardManager* GetCardManager() const;

    // Input. These and all that follow are null without a window.
    ZR::EventManager* GetEventManager() const override;
    InputManager* GetInputManager() const;
    MonitorLaser* GetMonitorLaser() const;
    VoiceCmd::VoiceCommandManager* GetVoiceCommandManager() const;
    VRSelector* GetVRSelector() const;
    ScreenSaver* GetScreenSaver() const;

    // The scene and its drawing.
    ZR::Camera* GetCamera() const;
    KeyFrameManager* GetKeyFrameManager() const;
    ZR::VRWorldTransform* GetVRWorldTransform() const;
    RoomManager* GetRoom() const;
    ObjectScene* GetObjectScene() const;
    GeometryRenderer* GetGeometryRenderer() const;
    PrimativeMeshRenderer* GetInstancedMeshRenderer() const;
    ZR::IMaterialFactory* GetMaterialFactory() const;
    LabelTextureFactory* GetLabelTextureFactory() const;
    CaptureManager* GetCaptureManager() const;
    DroneCamera* GetDroneCamera() const;
    AudioScene* GetAudioScene() const;
    /// Those of the above that the room's props and widgets draw with.
    SceneServices GetSceneServices() const override;
    /// What the room draws with and follows.
    RoomServices GetRoomServices() const;
    NarrationPlayer* GetNarrationPlayer() const;
    /// The narration player, for those that only follow it.
    const NarrationStatus* GetNarrationStatus() const override;
    AudioRecorder* GetAudioRecorder() const;
    PresentationManager* GetPresentationManager() const;
    LearningModuleState* GetLearningModuleState() const;
    MaskOctreeRasterExtractor* GetMaskOctreeExtractor() const;

    // The presenter's props.
    ImageRender* GetImageRender() const;
    ImageArc* GetImageArc() const;
    Teleprompter* GetTeleprompter() const;
    Podium* GetPodium() const;
    /// The preview that the image arc shows: the slides unless the podium installed another.
    Preview* GetPreview() const;
    /// Installs a preview that stays its owner's.
    void SetPreview(Preview* preview);

    // Menus and hand-held widgets.
    MenuStateMachine* GetMenuStateMachine() const;
    VirtualDisplay* GetVirtualDisplay() const;
    HUD* GetHUD() const;
    Tablet* GetTablet() const;
    Wristwatch* GetWristwatch() const;
    FlipMenu* GetFlipMenu() const;
    ConfirmationPrompt* GetConfirmationPrompt() const;

    // Sessions with other users and programs.
    StateSync::WorldState* GetWorldState() const;
    MultiplayerClient* GetMultiplayerClient() const;
    ConfettiManager* GetConfettiManager() const;
    MultiplayerServer* GetLocalServer() const;
    ServerSecretaryRelay* GetServerSecretaryRelay() const;
    UserGeometrySync* GetUserGeometrySync() const;
    AvatarManager* GetAvatarManager() const;
    NNGListener* GetNNGListener() const;
    SessionServices GetSessionServices() const override;

    // Online services, with a window only.
    UserAuthenticator* GetUserAuthenticator() const;
    CloudXRConcierge* GetCloudXRConcierge() const;
    S3Handler* GetS3Handler() const;
    /// The storage and account that the user's files go to.
    UploadServices GetUploadServices() const;
    EC2Handler* GetEC2Handler() const;
    SSMHandler* GetSSMHandler() const;
    DDEHandler* GetDDEHandler() const;
    ExhibraRelay* GetExhibraRelay() const;
    PresentationsDataSupplier* GetPresentationsDataSupplier() const;
    ViewDataSupplier* GetViewDataSupplier() const;

    /// Reads the typefaces and styles of "fonts/fonts.xml" into the text engine.
    void LoadFontStyles();

    /// The native handle of the application's window.
    void* GetHWND() const { return m_nativeWindow; }
    void InjectHWND(void* nativeWindow) { m_nativeWindow = nativeWindow; }

    /// The name of the OpenGL query for free video memory.
    int GetVRamSizeGLint() const { return m_videoMemoryQuery; }
    void SetVRamSizeGLint(int query) { m_videoMemoryQuery = query; }

    int GetBuildNumber() const { return m_buildNumber; }
    void SetBuildNumber(int number) { m_buildNumber = number; }

    /// The callback stays the host's.
    void SetCloseTevoranFromLayoutManagerCallback(CSharpCallback* callback) { m_closeCallback = callback; }
    /// Asks the host to close the application.
    void CloseTevoranFromLayoutManager();

private:
    struct Managers;

    void CreateLibraries();
    void CreateWindowManagers(glm::ivec2 dpi);

    std::unique_ptr<Managers> m_managers;
    CSharpCallback* m_closeCallback = nullptr;
    void* m_nativeWindow = nullptr;
    int m_videoMemoryQuery = 0;
    int m_buildNumber = 0;
};
