#pragma once

#include "interactiveobject/objectscene.h"
#include "toolchain/toolcomponent.h"
#include "toolchain/tools/common/projectref.h"

#include <memory>

class OnionTrackingManager;
class OnionTrackerToolScene;

namespace ZR
{
class Texture;
}

/// Follows objects through a series' time frames: the trigger starts a series at the tip in the frame on show, or drags
/// the point of a series near the tip, or with the menu's option gives that whole series the current colour. With the
/// grip held it removes the point near the tip from the frame on show. The series belong to the project's
/// `OnionTrackingManager`, which shares them.
class OnionTrackerToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~OnionTrackerToolLogic() override;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    /// A single frame has nothing to follow.
    bool IsDisabled() const override;
    void OnPutAway() override;

    bool GetColorSeriesMode() const { return m_colorSeriesMode; }
    void SetColorSeriesMode(bool colorSeriesMode) { m_colorSeriesMode = colorSeriesMode; }
    bool IsDragging() const { return m_dragging; }
    const InteractiveObjectPtr& GetHoveredPoint() const { return m_hovered; }

private:
    enum Icon
    {
        Show,
        Hide,
        Next,
        Previous,
        IconCount
    };

    OnionTrackerToolScene* GetScene() const;
    int GetColorIndex() const;
    void PressTrigger(VoxelProject& project, const ControllerPtr& controller);
    void SetShowPointsItem(const VoxelProject& project);
    void StartDrag(VoxelProject& project, const ControllerPtr& controller, const glm::vec3& tip);
    /// Lets the point go where it is and shares its series, if its project is still open.
    void EndDrag(const ControllerPtr& controller);
    void Hover(const VoxelProject& project, const glm::vec3& tip);
    void Drag(const VoxelProject& project, const glm::vec3& tip);
    void EndEraserWithoutGrip();

    InteractiveObjectPtr m_hovered;
    glm::vec3 m_lastPulsePosition{0};
    bool m_triggerHeld = false;
    bool m_dragging = false;
    bool m_colorSeriesMode = false;
    ProjectRef m_dragProject{nullptr};
    std::shared_ptr<ZR::Texture> m_icons[IconCount];
};
