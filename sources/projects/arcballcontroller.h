#pragma once

#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"

#include <glm/glm.hpp>

#include <optional>

class Core;
class VoxelProject;

namespace ZR
{
class Camera;
}

/// Handles the current volume with mouse and keyboard: a drag with the right button turns it and the wheel scales it.
/// While Left Shift is held, the two turn and push a cut plane instead, and Space flips that plane.
class ArcballController : public ZR::EventReceiver<ZR::BasicEvents::OnKeyEvent>,
                          public ZR::EventReceiver<ZR::BasicEvents::OnScrollEvent>,
                          public ZR::EventReceiver<ZR::BasicEvents::OnMouseButtonEvent>,
                          public ZR::EventReceiver<ZR::BasicEvents::OnMouseMoveEvent>
{
public:
    /// Listens to the core's events and turns its camera.
    explicit ArcballController(Core* core);

    /// Also ends the editing of the cut plane.
    void SetDisabled(bool disabled);
    void Update();

    void EventReceiver_OnEvent(const ZR::BasicEvents::OnKeyEvent& event) override;
    void EventReceiver_OnEvent(const ZR::BasicEvents::OnScrollEvent& event) override;
    void EventReceiver_OnEvent(const ZR::BasicEvents::OnMouseButtonEvent& event) override;
    void EventReceiver_OnEvent(const ZR::BasicEvents::OnMouseMoveEvent& event) override;

private:
    struct CutPlane
    {
        glm::vec3 normal{-1, 0, 0}; ///< In local coordinates.
        float offset = 0.6f;        ///< From -1 to 1, in units of `reach`.
        float reach = 0;
    };

    /// Null while disabled.
    VoxelProject* GetTarget() const;
    void BeginDrag(const VoxelProject& project);
    void EndDrag();
    void UpdateCutPlane(VoxelProject& project);
    void DrawCutPlaneHandle(const VoxelProject& project) const;

    Core* m_core;
    bool m_isDisabled = false;
    bool m_isRotating = false;
    std::optional<glm::vec3> m_lastArcballVector;
    bool m_isCutPlaneMode = false;
    CutPlane m_plane;
    float m_scrollAccumulator = 0;
    std::optional<float> m_pendingZoom;
};
