#pragma once

#include "foundation/pointtracemanager/pointtracemanager.h"
#include "toolchain/toolcomponent.h"

#include <memory>
#include <optional>

class PointTracerToolScene;
class VoxelProject;

namespace ZR
{
class Texture;
}

/// Records one object's path per colour through the time frames: the trigger's release places the trace's point for
/// the frame on show, replacing any, and in erase mode takes the nearest point of any trace within reach. While the
/// trigger is pulled, dashed lines run to the tip from the trace's points in the frames before and after. The traces
/// belong to the project's `PointTraceManager`, which shares them.
class PointTracerLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~PointTracerLogic() override;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    /// A single frame has nothing to trace.
    bool IsDisabled() const override;

    /// Between drawing and erasing.
    void ToggleEraser();

private:
    enum Icon
    {
        Erase,
        New,
        Show,
        Hide,
        Next,
        Previous,
        IconCount
    };

    PointTracerToolScene* GetScene() const;
    int GetColorIndex() const;
    void SetShowPointsItem(const VoxelProject& project);
    /// The point of any trace within reach of `tip`, in project coordinates.
    std::optional<PointTraceManager::NearestPoint> FindErasable(const VoxelProject& project,
                                                                const glm::vec3& tip) const;
    void DrawPenFeedback(const VoxelProject& project, bool triggerPulled) const;
    void DrawEraserFeedback(const VoxelProject& project) const;

    std::shared_ptr<ZR::Texture> m_icons[IconCount];
};
