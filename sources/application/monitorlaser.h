#pragma once

#include "zrframework/zrscreenbuffersizes.h"

#include <glm/mat4x4.hpp>

class Core;

/// Lets somebody at the desk point, with the mouse, into the scene of the person in the headset. Frame thread only.
class MonitorLaser
{
public:
    explicit MonitorLaser(Core* core) : m_core(core) {}

    /// `pointer` is in GUI units on the mirror window.
    void Aim(glm::vec2 pointer, const ZR::ScreenBufferSizes& sizes);
    /// Adds the beam to this frame's geometry; once released, it fades.
    void Update(float seconds);

    void SetEyeProjection(int eye, const glm::mat4& projection) { m_projections[eye & 1] = projection; }
    bool GetPressed() const { return m_pressed; }
    void SetPressed(bool pressed) { m_pressed = pressed; }

private:
    Core* m_core;
    glm::vec3 m_origin{0};
    glm::vec3 m_direction{0};
    glm::mat4 m_projections[2] = {glm::mat4(1), glm::mat4(1)};
    float m_remainingSeconds = 0;
    bool m_pressed = false;
};
