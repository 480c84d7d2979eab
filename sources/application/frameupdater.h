/*
 * Declares the per-frame stepping of the application; Update is the single entry point, and the
 * remembered values let some of its stages act once per change.
 */
#pragma once

#include "application/projectupdater.h"
#include "multiplayer/multiplayerclient.h"
#include "zrframework/zrscreenbuffersizes.h"
#include "zrframework/zrvr/idevice.h"

class Core;
class qzApplication;

namespace ZR
{
class CameraFreeFlightController;
}

/// Steps every manager once a frame, in the order they depend on. Borrows all it is given.
class FrameUpdater
{
public:
    FrameUpdater(qzApplication& app, Core& core, ZR::CameraFreeFlightController& freeFlight)
        : m_app(app), m_core(core), m_freeFlight(freeFlight), m_projects(app, core)
    {
    }

    void Update(float seconds, const ZR::ScreenBufferSizes& screenSizes, glm::ivec2 dpi);

private:
    void UpdateConnection(float seconds);
    bool IsMouseFree() const;
    void UpdateViewer(float seconds);
    void UpdateDisplays(float seconds);
    void UpdateHandHeld(float seconds);
    void UpdateAudio(float seconds);
    void UpdateScene(float seconds);
    void UpdateProps(float seconds);
    void ShareWithSession(float seconds);
    void UpdateInterface(float seconds, const ZR::ScreenBufferSizes& screenSizes, glm::ivec2 dpi);
    void UpdateDevice(float seconds);
    void SitAtMirrorTable();
    void TakeLaunchLinks();
    void FollowDroneCamera();
    void FollowTrackingSpace();

    qzApplication& m_app;
    Core& m_core;
    ZR::CameraFreeFlightController& m_freeFlight;
    ProjectUpdater m_projects;
    // Stored by UpdateConnection and read later in the same frame by ShareWithSession.
    MultiplayerClient::State m_lastClientState = MultiplayerClient::Discovering;
    // -1 stands for no user, so the first real id counts as a change and resets the camera
    // transformation, unless a narration is being recorded.
    int m_lastUserId = -1;
    // The identity stands for no drone camera, so nothing is followed until another transform
    // arrives.
    glm::mat4 m_lastDroneCamera{1};
    ZR::VR::TrackingSpace m_lastTrackingSpace = ZR::VR::TrackingSpace::Seated;
};
