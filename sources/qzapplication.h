#pragma once

#include "capture/framesource.h"
#include "foundation/voxels/raster.h"
#include "multiplayer/serverinfo.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrscreenbuffersizes.h"

#include <memory>
#include <string>
#include <vector>

class AboutJSONParser;
class Core;
class MultiplayerServer;
class Toolchain;
class UsageReporter;
class VersionChecker;

namespace ZR
{
class CameraFreeFlightController;
}

/// One running instance of the system: `Core` with its managers, and what steps and draws them.
///
/// `ExecutionDriver` calls `SetupFileSystem`, `SetDPI`, `SetHasGlfw` and `Init`, then `Update` and `DrawAll` for each
/// frame, and `Free`. Frame thread only. Without a window there are just the libraries, and whatever concerns frames,
/// input or menus does nothing.
class qzApplication : public FrameSource
{
public:
    static constexpr int k_profilerHotKey = 100;

    qzApplication();
    virtual ~qzApplication();

    /// Mounts the data archive and loads the build information and the settings. Needs no window.
    void SetupFileSystem();
    void SetDPI(int x, int y) { m_dpi = {x, y}; }
    /// Whether there is a window, with its OpenGL context current.
    void SetHasGlfw(bool hasGlfw) { m_hasGlfw = hasGlfw; }
    bool GetHasGlfw() const { return m_hasGlfw; }
    /// Whether `Init` starts the speech recogniser, as it does unless told otherwise. A picture taken with no one at
    /// the window needs none, and loading its dictionary is a good part of the start-up.
    void SetVoiceWanted(bool wanted) { m_isVoiceWanted = wanted; }
    /// Returns 0; a manager that fails reports that itself.
    int Init();
    void InjectHWND(void* nativeWindow);
    /// Closes the projects and releases all that `Init` built.
    void Free();

    void Update(float seconds);
    void DrawAll();
    void SetScreenViewportSize(const ZR::ScreenBufferSizes& sizes);
    void SetVRViewportSize(const ZR::ScreenBufferSizes& sizes);

    /// The scene from the camera, bottom row first: RGBA8 with `alpha`, else RGB8. The field of view is in degrees.
    virtual Raster OffScreenRender(glm::ivec2 size, bool alpha = false, float fov = 60.0f) override;
    /// A square over-under stereo panorama, of 180 degrees if "videoCaptureMode" is for phones and else of 360.
    virtual Raster OffScreenRenderStereoVR(glm::ivec2 size, bool alpha = false) override;
    /// The texture on unit 0; an invalid raster if it is not of that size.
    virtual Raster GrabScreen(glm::ivec2 size, bool alpha = false);
    /// Writes the room's six cube faces, "xp.tga" to "zn.tga", to the working directory.
    void GenerateCubeMap();

    /// False if a path is not a project. Otherwise the opening happens in the next `Update`. A `placeholder` stands
    /// in for a session's project that is not on this machine, and is not announced to the session.
    bool OpenProjectByPath(const std::string& path, const std::string& attachedPath = "", bool placeholder = false);
    void CloseOpenedProject();
    void OpenProjectList();
    void OpenHelpMenu();
    /// Waits 300 ms for answers.
    std::vector<ServerInfo> DiscoverLocalServers();

    void OnKeyPressed(const ZR::BasicEvents::OnKeyEvent& event);
    void OnCharEvent(const ZR::BasicEvents::OnCharEvent& event);
    void OnMouseMove(const ZR::BasicEvents::OnMouseMoveEvent& event);
    void OnMousePressed(const ZR::BasicEvents::OnMouseButtonEvent& event);
    void OnScrollEvent(const ZR::BasicEvents::OnScrollEvent& event);
    void OnJoystickMove(const ZR::BasicEvents::OnJoystickMoveEvent& event);
    void OnHotKey(int id);
    void OnIconifyEvent(bool iconified);
    /// The window has been shown: with a project and no headset, the room's intro tour plays.
    void OnShow();

    /// Only between `Init` and `Free`.
    Core& GetCore() { return *m_core; }
    /// These three are null outside that time, and the last two also without a window.
    AboutJSONParser* GetAboutJSONParser() { return m_about.get(); }
    ZR::CameraFreeFlightController* GetCameraController();
    MultiplayerServer* GetLocalServer();

    /// Null outside `Init` and `Free`.
    VersionChecker* GetVersionChecker() { return m_versionChecker.get(); }
    UsageReporter* GetUsageReporter() { return m_usageReporter.get(); }

    std::string GetBuildNumber() const { return m_build; }
    std::string GetGitDescribe() const { return m_gitDescribe; }
    int GetSwapInterval() const { return 1; }

#ifndef SWIG
    bool IsInitialized() const { return m_core != nullptr; }
    /// Null without a window.
    std::shared_ptr<Toolchain> GetToolchain() const;
    /// The frame just drawn in the window, scaled to `size`, bottom row first.
    Raster GrabWindow(glm::ivec2 size, bool alpha) override;
    void CloseMenus();
    /// Puts the desktop viewer back at the room's entrance.
    void ResetCameraTransformation();
#endif

private:
    struct Stage;

    void ReadBuildInfo();
    void InitStage();
    void ToggleVisibleRoom();

    std::unique_ptr<Core> m_core;
    std::unique_ptr<AboutJSONParser> m_about;
    std::unique_ptr<VersionChecker> m_versionChecker;
    std::unique_ptr<UsageReporter> m_usageReporter;
    /// All that exists only with a window.
    std::unique_ptr<Stage> m_stage;
    std::string m_build;
    std::string m_gitDescribe;
    glm::ivec2 m_dpi{72};
    bool m_hasGlfw = false;
    bool m_isVoiceWanted = true;
};

/// The library itself has no build number: always -1.
int GetBuildNumber();
