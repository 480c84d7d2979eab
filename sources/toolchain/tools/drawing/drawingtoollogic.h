#pragma once

#include "foundation/drawingmanager/drawingmanager.h"
#include "toolchain/toolcomponent.h"
#include "toolchain/tools/common/dial/touchpaddial.h"

#include <memory>

class VoxelProject;

namespace ZR
{
class Texture;
}

/// Paints free-hand strokes into the volume: while the trigger is held the tip leaves nodes, and with the grip held the
/// brush erases the strokes that it touches. A thumb circling on the pad sets the brush's size. Each node goes to the
/// other users as it is made; the finished stroke belongs to the project's `DrawingManager`.
class DrawingToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~DrawingToolLogic() override;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    /// In world units.
    float GetBrushSize() const { return m_brushSize; }
    const DrawingManager::Stroke& GetStroke() const { return m_stroke; }
    bool IsDrawing() const { return m_drawing; }

private:
    enum Icon
    {
        Previous,
        Next,
        Clear,
        Plane,
        Cube,
        IconCount
    };

    /// Radial items 2 and 3 cycle the colour instead while the drawing is shared as it is made: in a session, or into
    /// a narration being recorded.
    bool IsSharingLive() const;
    void SetRadialItems(const DrawingManager& drawing);
    void ActOnDrawing(void (*action)(DrawingManager&, bool rightHand));
    void CommitStroke(DrawingManager& drawing);
    void EndEraserWithoutGrip(DrawingManager& drawing);
    void FollowDial(float seconds);
    void Erase(DrawingManager& drawing, const VoxelProject& project, const glm::vec3& tip, const glm::vec3& normal);
    void Paint(DrawingManager& drawing, const VoxelProject& project, const glm::vec3& tip, const glm::vec3& normal);
    void Send(const DrawingManager::DrawingNode& node);
    void DrawCursor(const DrawingManager& drawing) const;

    DrawingManager::DrawingNode m_lastNode;
    DrawingManager::Stroke m_stroke;
    uint16_t m_strokeId = 0;
    TouchpadDial m_dial;
    int m_seenStep = 0;
    float m_brushSize = 0.02f;
    float m_cursorSize = 0.02f;
    int m_shownBrush = -1;
    bool m_drawing = false;
    std::shared_ptr<ZR::Texture> m_icons[IconCount];
};
