#pragma once

#include "application/sceneservices.h"

#include <glm/mat4x4.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

class FlipMenuItem;
class HeadsetStatus;
class PodiumVisibility;

namespace ZR
{
class SceneRenderer;
}

/// Quick switches that grow around the wristwatch as it turns towards the face: "GrabMove", "CutSurfaces" and "Mute".
/// Frame thread only.
class FlipMenu
{
public:
    /// Borrows all four for its life.
    FlipMenu(const SceneServices& scene, const SessionServices& session, const HeadsetStatus& headset,
             PodiumVisibility& podium);
    ~FlipMenu();

    void Init();
    /// That of the wristwatch. The menu stays closed until it has one.
    void SetHandTransform(const glm::mat4& transform) { m_handTransform = transform; }
    bool IsOpen() const { return m_isOpen; }
    /// An unknown key throws `std::out_of_range`.
    void SetItemActive(const std::string& key, bool active);

    /// Places the buttons, and adds their spheres and labels to this frame's geometry.
    void Update(float seconds);
    /// Draws their models.
    void Draw(ZR::SceneRenderer& renderer);

private:
    void ShowStates();
    void ToggleGrabMove();
    void TogglePodium();
    void ToggleCutSurfaces();
    void ToggleMute();

    SceneServices m_scene;
    SessionServices m_session;
    const HeadsetStatus& m_headset;
    PodiumVisibility& m_podium;
    std::optional<glm::mat4> m_handTransform;
    bool m_isOpen = false;
    std::map<std::string, std::unique_ptr<FlipMenuItem>> m_items;
};
