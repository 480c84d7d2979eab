#pragma once

#include "application/sceneservices.h"
#include "zrframework/zrscene/zrscenerenderer.h"
#include "zrframework/zrvr/idevice.h"

#include <array>
#include <memory>

/// Shows the local time on the user's wrist. Its face looks along the wrist frame's -x. Frame thread only.
class Wristwatch
{
public:
    explicit Wristwatch(const SceneServices& scene);
    ~Wristwatch();

    void Init();
    /// Reads the clock.
    void Update();
    void ShowTime(int hour, int minute);
    void Draw();

    /// The watch sits at a different place on each make of controller.
    void SetHeadsetType(ZR::VR::HeadsetType type) { m_headsetType = type; }
    void SetTransform(const glm::mat4& wristPose);
    glm::mat4 GetTransform() const;

private:
    SceneServices m_scene;
    std::unique_ptr<ZR::SceneNode> m_model;
    ZR::SceneRenderer m_sceneRenderer;
    ZR::VR::HeadsetType m_headsetType = ZR::VR::HeadsetType::Other;
    std::array<ZR::TexturePtr, 10> m_digitTextures;
    std::array<int, 4> m_shownDigits{};
};
