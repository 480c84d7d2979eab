#pragma once

#include "application/narratorview.h"
#include "application/participants.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrscene/postprocessfilters.h"
#include "zrframework/zrscene/zrscenerenderer.h"

#include <optional>

class Core;
class qzApplication;

namespace ZR
{
class CameraFreeFlightController;
}

/// Draws the scene once, into the bound target: for one eye, or for a picture. Borrows all it is given.
class ScenePass
{
public:
    struct View
    {
        glm::ivec2 size;
        /// The target's own, which the volume composites against.
        uint32_t depthTexture;
        bool multisampled;
        bool offScreen;
        /// Vertical, in degrees. A headset's live view keeps the frustum of its eye.
        float fov;
    };

    ScenePass(qzApplication& app, Core& core, ZR::CameraFreeFlightController& freeFlight);

    void NonGUIDraw(const View& view);
    void DrawRoomAlone(const ZR::Camera& camera, glm::ivec2 size);

private:
    bool IsThumbnail() const;
    /// On the desktop, while the current volume still counts its objects.
    bool IsIntroRunning() const;
    void SetUpCamera(const View& view, bool isCaptureView);
    int ChooseSkybox();
    /// A film's own frames show the slides; every other view shows the film's progress.
    void ShowCaptureOnRoomDisplay(bool isCaptureView);
    /// How far a film has come: through the presentation, else the narration, else the key-frame movie.
    float GetCaptureProgress() const;
    void DrawSurroundings(bool isCaptureView);
    void DrawParticipants(const View& view, bool filmsUser);
    glm::mat4 GetOwnHead() const;
    void DrawGUI();
    void DrawFurniture();
    void DrawHandles();
    void DrawHandHeld();
    void DrawPodium();
    void DrawPostProcessing(glm::ivec2 size);

    qzApplication& m_app;
    Core& m_core;
    ParticipantRenderer m_participants{m_core};
    NarratorFollower m_narrator;
    ZR::CameraFreeFlightController& m_freeFlight;
    ZR::SceneRenderer m_renderer;
    PostProcessFilters m_filters;
    ZR::FrameBuffer m_postProcessingTarget;
    std::optional<int> m_lastSkybox;
};

/// Clears colour, depth and stencil of the bound target, the colour to transparent black.
void ClearTarget();
