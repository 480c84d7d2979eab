#pragma once

#include "toolchain/tools/common/screentoolscene.h"

/// Draws the measuring tool's controller, whose screen shows the mode and the live length or angle that the logic and
/// the menu write here.
class MeasuringToolScene : public ScreenToolScene
{
public:
    using ScreenToolScene::ScreenToolScene;

    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;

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

private:
    float m_localDistance = 0;
    float m_totalDistance = 0;
    float m_angle = 0;
    int m_angleMode = 0;
};
