#pragma once

#include "application/scenepass.h"
#include "foundation/voxels/raster.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrvr/idevice.h"

/// Draws whole frames: the surfaces that live in textures, the scene for each eye of the device or off screen, and the
/// desktop's overlay. Borrows all it is given.
class FrameRenderer
{
public:
    FrameRenderer(qzApplication& app, Core& core, ZR::CameraFreeFlightController& freeFlight);

    void DrawAll();
    /// Drops what the last frame gathered to be drawn, whether or not it was.
    void ForgetFrameGeometry();
    /// Leaves the picture bound as the texture of unit 0. False, after a line in the log, for an impossible size.
    bool DrawOffScreen(glm::ivec2 size, float fov);
    Raster ReadWindow(glm::ivec2 size, bool alpha);
    void WriteCubeMap();

    void SetScreenViewportSize(const ZR::ScreenBufferSizes& sizes) { m_screenSizes = sizes; }
    const ZR::ScreenBufferSizes& GetScreenSizes() const { return m_screenSizes; }
    /// The size of the target that is drawn into next.
    void SetVRViewportSize(const ZR::ScreenBufferSizes& sizes);
    void SetIconified(bool iconified) { m_iconified = iconified; }

private:
    void PreDrawGUI();
    void DrawThroughDevice();
    void DrawEye(ZR::VR::IDevice& device, int eye);
    void SetFOV(const ZR::VR::EyeParameters& eye);
    void ShareHeadPose();
    void ShowInWindow(const ZR::FrameBuffer& target) const;
    void DrawMonitorOnly();

    qzApplication& m_app;
    Core& m_core;
    ScenePass m_scene;
    ZR::FrameBuffer m_offScreenTarget;
    ZR::FrameBuffer m_multisampleTarget;
    ZR::ScreenBufferSizes m_screenSizes;
    bool m_iconified = false;
};

/// Level 0 of the texture bound to GL_TEXTURE_2D, bottom row first; invalid, and logged, if it is of another size.
Raster ReadBoundTexture(glm::ivec2 size, bool alpha);
