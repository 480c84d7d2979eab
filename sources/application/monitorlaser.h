#pragma once

#include "application/sceneservices.h"
#include "zrframework/zrscreenbuffersizes.h"

#include <glm/mat4x4.hpp>

#include <functional>

/// How the desktop window mirrors the headset's eyes.
struct HeadsetMirror
{
    /// Each eye in its own half of the window, left and right; otherwise one eye above the other.
    bool splitsEyes = false;
    /// The eyes are shown as distorted for the lenses.
    bool distortsForLenses = false;
};

/// What the laser draws with and what it asks of the application around it. `Core` lends it.
struct MonitorLaserServices
{
    /// The camera and head that the pointer is cast from, and the renderer that draws the beam.
    SceneServices scene;
    std::function<HeadsetMirror()> mirror;
    /// Whether the desk sees the headset's view, and no film or drone's picture stands in for it.
    std::function<bool()> isShown;
};

/// Lets somebody at the desk point, with the mouse, into the scene of the person in the headset. Frame thread only.
class MonitorLaser
{
public:
    explicit MonitorLaser(MonitorLaserServices services) : m_services(std::move(services)) {}

    /// `pointer` is in GUI units on the mirror window.
    void Aim(glm::vec2 pointer, const ZR::ScreenBufferSizes& sizes);
    /// Adds the beam to this frame's geometry; once released, it fades.
    void Update(float seconds);

    void SetEyeProjection(int eye, const glm::mat4& projection) { m_projections[eye & 1] = projection; }
    bool GetPressed() const { return m_pressed; }
    void SetPressed(bool pressed) { m_pressed = pressed; }

private:
    MonitorLaserServices m_services;
    glm::vec3 m_origin{0};
    glm::vec3 m_direction{0};
    glm::mat4 m_projections[2] = {glm::mat4(1), glm::mat4(1)};
    float m_remainingSeconds = 0;
    bool m_pressed = false;
};
