#pragma once

#include "foundation/measuringtoolmanager/measuringtoolmanager.h"
#include "toolchain/toolcomponent.h"
#include "toolchain/tools/measuring/rules/measuringrules.h"

#include <functional>
#include <memory>

class BaseProject;
class MeasuringToolScene;

namespace ZR
{
class Texture;
}

/// Measures with the tip: in distance mode each trigger release adds a point to a polyline, in angle mode three
/// releases give an angle whose second point is the vertex. The trigger drags an anchor of a finished measurement,
/// and with the grip held deletes the measurement at the tip. Keeps only the measurement in progress; the finished
/// ones belong to the project's `MeasuringToolManager`.
class MeasuringToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~MeasuringToolLogic() override;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    /// Commits the distance measurement in progress, if it has a segment.
    void FinishMeasurement();
    void ToggleShowMeasurements();
    void ToggleAngleMode();

    int GetPointCount() const { return m_line.GetPointCount(); }
    int GetAnglePointCount() const { return m_anglePointCount; }
    float GetTotalLength() const { return m_line.totalLength; }
    bool IsDragging() const { return m_dragging; }

private:
    enum Icon
    {
        Show,
        Hide,
        Ruler,
        Angle,
        Check,
        IconCount
    };

    glm::vec3 GetTipProjectPosition() const;
    bool IsGripPressed() const;
    MeasuringToolScene* GetScene() const;
    void SetRadialItems();
    void CommitDistance(MeasuringToolManager& measurements);
    void ResetDistance() { m_line.Clear(); }
    void StartDrag(MeasuringToolManager& measurements, const ControllerPtr& controller);
    void EndDrag(MeasuringToolManager& measurements);
    void DeleteHovered(MeasuringToolManager& measurements);
    void PlaceAnglePoint(MeasuringToolManager& measurements, const glm::vec3& tip);
    void PlaceDistancePoint(const glm::vec3& tip);
    void Drag(const glm::vec3& tip);
    void DrawDeleteCursor(const glm::vec3& tipWorld) const;
    void DrawTipPoint(const glm::vec3& tipWorld) const;
    void DrawAngleInProgress(const BaseProject& project, const glm::vec3& tip);
    void DrawDistanceInProgress(const BaseProject& project, const glm::vec3& tip);
    void DrawGlowPoint(const glm::vec3& world) const;
    void DrawDashedLine(const glm::vec3& fromWorld, const glm::vec3& toWorld) const;
    void DrawAngleLabel(const glm::vec3& vertexWorld, float angle);

    bool m_triggerHeld = false;
    bool m_dragging = false;
    bool m_ignoreRelease = false;
    int m_anglePointCount = 0;
    MeasuringToolManager::Selection* m_hover = nullptr; ///< The manager's, for this hand.
    const MeasuringToolManager* m_hoverOwner = nullptr;
    MeasuringRules::Polyline m_line;
    glm::vec3 m_firstAnglePoint{0};
    glm::vec3 m_angleVertex{0};
    std::function<void()> m_finish;
    glm::ivec2 m_angleLabelSize{49, 15};
    std::shared_ptr<ZR::Texture> m_icons[IconCount];
};
