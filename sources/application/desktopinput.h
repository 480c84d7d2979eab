#pragma once

#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrscreenbuffersizes.h"

#include <glm/vec2.hpp>

class Core;

/// Posts keys and mouse to their receivers, and handles the keys that are the application's own. The mouse is the
/// menus' pointer on the desktop, and a laser into the scene while a headset is in use.
class DesktopInput
{
public:
    explicit DesktopInput(Core& core) : m_core(core) {}

    void OnKey(const ZR::BasicEvents::OnKeyEvent& event);
    void OnMouseMove(const ZR::BasicEvents::OnMouseMoveEvent& event, const ZR::ScreenBufferSizes& sizes);
    void OnMouseButton(const ZR::BasicEvents::OnMouseButtonEvent& event, const ZR::ScreenBufferSizes& sizes);

private:
    void OnKeyReleased(int key);
    /// True if the key is one of them, and there is a project to turn.
    bool OnSpinKeyReleased(int key);
    void ToggleDemoMode();

    Core& m_core;
    glm::vec2 m_pointer{0};
};
