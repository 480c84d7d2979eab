#pragma once

#include "toolchain/tools/common/controllerscreen.h"
#include "toolchain/toolscene.h"

/// Draws the measuring tool's controller, whose screen shows the mode and the live length or angle that the logic and
/// the menu write here.
class MeasuringToolScene : public ToolScene
{
public:
    using ToolScene::ToolScene;

    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    void LoadControllerModel(bool rightHand) override;
    void DrawScene(ZR::SceneRenderer& renderer, const ZR::Camera& view) override;

    void SetLocalDistance(float distance) { m_localDistance = distance; }
    void SetTotalDistance(float distance) { m_totalDistance = distance; }
    /// In degrees.
    void SetAngle(float angle) { m_angle = angle; }
    /// 0 shows the distances, 1 the angle.
    void SetAngleMode(int angleMode) { m_angleMode = angleMode; }

    float GetLocalDistance() const { return m_localDistance; }
    float GetTotalDistance() const { return m_totalDistance; }
    float GetAngle() const { return m_angle; }
    int GetAngleMode() const { return m_angleMode; }
    const ControllerScreen& GetScreen() const { return m_screen; }

private:
    ControllerScreen m_screen;
    float m_localDistance = 0;
    float m_totalDistance = 0;
    float m_angle = 0;
    int m_angleMode = 0;
};
