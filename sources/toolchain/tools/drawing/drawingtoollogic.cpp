/*
 * Draws freehand strokes in the current project while the trigger is held, and erases them while
 * the grip is held as well. Button events set m_drawing and the hand's colour index; Update does
 * the work each frame, sampling the tip into m_stroke or erasing what it touches, and then draws
 * the cursor. CommitStroke hands the finished stroke to the project's DrawingManager and moves on
 * to the next stroke id. The eraser is a special colour index, so the colour it replaces is saved
 * and put back when the grip comes up. Nodes also go to the multiplayer client as they are made.
 */
#include "toolchain/tools/drawing/drawingtoollogic.h"

#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/hands.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/controllerdial.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/drawing/rules/strokerules.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
using Radial = RadialMenuComponent;
using Node = DrawingManager::DrawingNode;
using Records::BrushType;
using Records::NodeCommand;

constexpr const char* k_iconFiles[] = {"previous_icon.pvr", "next_icon.pvr", "x.pvr", "stopIcon.pvr",
                                       "singleVolume.pvr"};
constexpr int k_eraser = DrawingManager::k_eraserColorIndex;
/// World units of travel between the erase nodes that others are sent.
constexpr float k_eraseNodeSpacing = 0.01f;
// Erase nodes carry this id in place of m_strokeId, since they belong to no stroke.
constexpr uint16_t k_eraseStrokeId = 0xFFFF;
constexpr glm::ivec3 k_cursorVertexColor(255, 0, 0);
/// A cube of this side has the corner-to-corner diagonal of the brush.
constexpr float k_cubeScale = 0.57735056f;

const bool k_registered = ToolchainRegistry::Register<DrawingToolLogic>("DrawingToolLogic");

// Null without a project, so callers test one pointer for both cases.
DrawingManager* GetDrawing(const VoxelProject* project) { return project ? project->GetDrawingManager() : nullptr; }
} // namespace

DrawingToolLogic::~DrawingToolLogic() = default;

void DrawingToolLogic::Init(const pugi::xml_node&)
{
    LoadIcons(m_icons, k_iconFiles);
    // A fresh dial drops whatever an earlier Init or touch left in it, before the wheel is set up.
    m_dial = TouchpadDial();
    TouchpadDial::Wheel& wheel = m_dial.GetActiveWheel();
    wheel.stepCount = StrokeRules::k_sizeSteps;
    wheel.coasting = false;
    m_dial.cyclic = false;
    m_dial.stepCallback = [this] {
        if (auto* swipe = m_tool->GetComponent<SwipeControlComponent>())
            swipe->ResetActiveMode();
    };
    m_seenStep = 0;
    // Matches no brush type, so the first SetRadialItems sets the brush item.
    m_shownBrush = -1;
    if (Radial* radial = m_tool->GetComponent<Radial>())
        radial->SetItem(Radial::Down, m_icons[Clear], "Clear",
                        [this] { ActOnDrawing([](DrawingManager& drawing, bool) { drawing.ClearDrawings(false); }); });
}

/// Nothing without a project.
void DrawingToolLogic::ActOnDrawing(void (*action)(DrawingManager&, bool rightHand))
{
    // Looked up when the item is chosen, not when it was set, so the action reaches the project
    // current at that moment. The action is a plain function pointer: the lambdas given to it can
    // capture nothing and get the hand as an argument.
    if (DrawingManager* drawing = GetDrawing(GetCore().GetCurrentProject()))
        action(*drawing, m_tool->IsRightHand());
}

// True while connected to others or while a narration is being recorded. It decides whether the
// radial menu offers colours or undo and redo, and whether Erase sends nodes.
bool DrawingToolLogic::IsSharingLive() const
{
    const NarrationPlayer* narration = GetCore().GetNarrationPlayer();
    return GetCore().GetMultiplayerClient()->GetState() == MultiplayerClient::Connected ||
           (narration && narration->GetState() == NarrationPlayer::Recording);
}

void DrawingToolLogic::SetRadialItems(const DrawingManager& drawing)
{
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    // Sharing can begin or end at any time, so the left and right items are set again on each
    // call, which Update makes every frame.
    if (IsSharingLive())
    {
        radial->SetItem(Radial::Left, m_icons[Previous], "Prev Color", [this] {
            ActOnDrawing([](DrawingManager& d, bool right) {
                d.SetColorIndex(StrokeRules::CycleColor(d.GetColorIndex(right), -1), right);
            });
        });
        radial->SetItem(Radial::Right, m_icons[Next], "Next Color", [this] {
            ActOnDrawing([](DrawingManager& d, bool right) {
                d.SetColorIndex(StrokeRules::CycleColor(d.GetColorIndex(right), 1), right);
            });
        });
    }
    else
    {
        radial->SetItem(Radial::Left, m_icons[Previous], "Undo",
                        [this] { ActOnDrawing([](DrawingManager& d, bool) { d.Undo(); }); });
        radial->SetItem(Radial::Right, m_icons[Next], "Redo",
                        [this] { ActOnDrawing([](DrawingManager& d, bool) { d.Redo(); }); });
    }

    const int brush = int(drawing.GetBrushType(m_tool->IsRightHand()));
    // The icon depends on the brush alone, so the item is replaced only when the brush has
    // changed. Its action reads the brush again when chosen and needs no refresh.
    if (brush == m_shownBrush)
        return;
    m_shownBrush = brush;
    radial->SetItem(Radial::Up, m_icons[brush == int(BrushType::Cube) ? Cube : Plane], "Swap Brush", [this] {
        ActOnDrawing([](DrawingManager& d, bool right) {
            d.SetBrushType(d.GetBrushType(right) == BrushType::Plane ? BrushType::Cube : BrushType::Plane, right);
        });
    });
}

bool DrawingToolLogic::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    DrawingManager* drawing = GetDrawing(GetCore().GetCurrentProject());
    const bool right = m_tool->IsRightHand();
    switch (button)
    {
    case Controller::Trigger:
        // Set even without a project; Update returns before it draws anything in that case.
        m_drawing = true;
        return true;
    case Controller::Grip:
        // The check keeps the eraser out of the saved colour. If it were saved over the real
        // colour, letting go of the grip would bring back the eraser.
        if (drawing && drawing->GetColorIndex(right) != k_eraser)
        {
            drawing->SetSavedColorIndex(drawing->GetColorIndex(right), right);
            drawing->SetColorIndexUnchecked(k_eraser, right);
        }
        return true;
    default:
        return false;
    }
}

bool DrawingToolLogic::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    DrawingManager* drawing = GetDrawing(GetCore().GetCurrentProject());
    switch (button)
    {
    case Controller::Trigger:
        if (drawing)
            CommitStroke(*drawing);
        m_drawing = false;
        return true;
    case Controller::Grip:
        if (drawing)
            drawing->SetColorIndexUnchecked(drawing->GetSavedColorIndex(m_tool->IsRightHand()), m_tool->IsRightHand());
        return true;
    default:
        return false;
    }
}

bool DrawingToolLogic::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button != Controller::Touchpad)
        return false;
    if (controller)
        m_dial.Touch(Hands::GetAxis(*controller));
    // With the seen step at 0, FollowDial leaves the brush size alone until the dial has moved and
    // rests on another step.
    m_seenStep = 0;
    return true;
}

bool DrawingToolLogic::OnButtonUntouch(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Touchpad)
        return false;
    m_dial.touched = false;
    m_seenStep = 0;
    return true;
}

/// The eraser makes no stroke.
void DrawingToolLogic::CommitStroke(DrawingManager& drawing)
{
    // Points drawn before the grip went down stay in m_stroke while the eraser is on. If the
    // trigger comes up meanwhile, Update commits them once the colour is back.
    if (drawing.GetColorIndex(m_tool->IsRightHand()) == k_eraser || m_stroke.empty())
        return;
    drawing.PushStroke(m_stroke);
    m_stroke.clear();
    // Comes after the push, so the nodes that follow are sent as part of a new stroke.
    ++m_strokeId;
}

void DrawingToolLogic::OnPutAway()
{
    m_dial.touched = false;
    m_drawing = false;
    DrawingManager* drawing = GetDrawing(GetCore().GetCurrentProject());
    // With no project to take the stroke, its points are dropped.
    if (!drawing)
        return m_stroke.clear();
    CommitStroke(*drawing);
    // The grip that holds the eraser will not be heard coming up.
    const bool right = m_tool->IsRightHand();
    if (drawing->GetColorIndex(right) == k_eraser)
        drawing->SetColorIndexUnchecked(drawing->GetSavedColorIndex(right), right);
}

// Puts the saved colour back when the eraser is on but the grip is not down, for a release that
// did not reach OnButtonUnpress.
void DrawingToolLogic::EndEraserWithoutGrip(DrawingManager& drawing)
{
    const ControllerPtr& controller = m_tool->GetController();
    const bool right = m_tool->IsRightHand();
    if (drawing.GetColorIndex(right) == k_eraser && !(controller && Hands::IsPressed(*controller, Controller::Grip)))
        drawing.SetColorIndexUnchecked(drawing.GetSavedColorIndex(right), right);
}

void DrawingToolLogic::FollowDial(float seconds)
{
    UpdateDial(m_dial, m_tool->GetController(), seconds);
    const int step = m_dial.GetActiveWheel().currentStep;
    // A touch alone must not change the size, so the dial has to have moved and to stand on a step
    // not yet seen.
    if (step == m_seenStep || !m_dial.moved)
        return;
    m_brushSize = m_cursorSize = StrokeRules::GetBrushSize(step);
    m_seenStep = step;
}

void DrawingToolLogic::Update(float seconds)
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    DrawingManager* drawing = GetDrawing(project);
    const ControllerPtr& controller = m_tool->GetController();
    // A stroke belongs to the project it was drawn in, and goes with it.
    if (!drawing)
        m_stroke.clear();
    if (!drawing || !controller)
        return;
    // Runs before the colour index is read below, so a grip that is already up makes this frame
    // paint instead of erase.
    EndEraserWithoutGrip(*drawing);
    FollowDial(seconds);
    SetRadialItems(*drawing);

    const glm::vec3 tip = GetControllerTipProjectPosition(controller);
    // The third column of the pose is the controller's z axis in the world. The 3x3 part of the
    // inverse transform then turns it into project coordinates without adding the project's
    // offset.
    const glm::vec3 worldAxis = Hands::GetWorldPose(GetCore(), *controller)[2];
    const glm::vec3 normal = glm::mat3(project->GetTransformation()->GetInverseCorrectedTransform()) * worldAxis;
    const bool right = m_tool->IsRightHand();
    if (m_drawing)
    {
        if (drawing->GetColorIndex(right) == k_eraser)
            Erase(*drawing, *project, tip, normal);
        else
            Paint(*drawing, *project, tip, normal);
        // Shows the unfinished stroke, so it is pushed again each frame; the stroke itself joins
        // the drawing in CommitStroke.
        if (drawing->GetColorIndex(right) != k_eraser && !m_stroke.empty())
            drawing->PushGeometryStroke(m_stroke);
    }
    DrawCursor(*drawing);
    // A trigger release that was not heard ends the stroke.
    if (!Hands::IsPressed(*controller, Controller::Trigger))
    {
        // If OnButtonUnpress has already committed the stroke, m_stroke is empty and nothing is
        // pushed twice.
        CommitStroke(*drawing);
        m_drawing = false;
    }
}

/// Whole strokes go. A stroke that follows one erased is looked at in the next frame.
void DrawingToolLogic::Erase(DrawingManager& drawing, const VoxelProject& project, const glm::vec3& tip,
                             const glm::vec3& normal)
{
    const float scale = project.GetTransformation()->GetScale();
    // World units to project units, in which the strokes are stored: a brush of 0.02 at a project
    // scale of 4 reaches 0.005.
    const float reach = m_brushSize / scale;
    if (std::vector<DrawingManager::Stroke>* strokes = drawing.GetUserStrokes())
        for (size_t index = 0; index < strokes->size(); ++index)
            if (StrokeRules::Touches((*strokes)[index], tip, reach))
                drawing.EraseStroke(int(index));

    // The local strokes are already erased; the nodes below serve those who are following live.
    if (!IsSharingLive())
        return;
    const ITransformation& transformation = *project.GetTransformation();
    // Measured in the world, so the spacing feels the same at any zoom: at scale 4, a move of
    // 0.002 in the project is 0.008 and sends nothing, while 0.003 is 0.012 and does.
    if (glm::distance(transformation.LocalToWorld(m_lastNode.position), transformation.LocalToWorld(tip)) <=
        k_eraseNodeSpacing)
        return;
    // Replaced only when a node is sent, so slow movement adds up from frame to frame until it
    // passes the spacing.
    m_lastNode = {.position = tip,
                  .normal = normal,
                  .color = glm::vec3(drawing.GetColor(m_tool->IsRightHand())),
                  .size = reach,
                  .strokeId = k_eraseStrokeId,
                  .command = NodeCommand::Erase};
    Send(m_lastNode);
}

/// The reference for the spacing is the last node made, also that of the last stroke.
void DrawingToolLogic::Paint(DrawingManager& drawing, const VoxelProject& project, const glm::vec3& tip,
                             const glm::vec3& normal)
{
    // Leaves out tips that do not qualify as a next node, so a trigger held still does not add one
    // every frame.
    if (!StrokeRules::IsNextNode(m_lastNode.position, tip))
        return;
    const bool right = m_tool->IsRightHand();
    // The size is divided by the scale at this moment, so nodes drawn at different zooms in one
    // stroke can differ in project size though the brush is the same.
    m_lastNode = {.position = tip,
                  .normal = normal,
                  .color = glm::vec3(drawing.GetColor(right)),
                  .size = m_brushSize / project.GetTransformation()->GetScale(),
                  .strokeId = m_strokeId,
                  .command = NodeCommand::AddPoint,
                  .brushType = drawing.GetBrushType(right)};
    m_stroke.push_back(m_lastNode);
    // Sent as it is drawn, without asking IsSharingLive as Erase does.
    Send(m_lastNode);
}

void DrawingToolLogic::Send(const DrawingManager::DrawingNode& node)
{
    GetCore().GetMultiplayerClient()->UpdateDrawingPoints(node);
}

// Needs a controller, which Update has checked before it calls this.
void DrawingToolLogic::DrawCursor(const DrawingManager& drawing) const
{
    const ControllerPtr& controller = m_tool->GetController();
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    const bool right = m_tool->IsRightHand();
    const glm::mat4 pose = Hands::GetWorldPose(GetCore(), *controller);
    const glm::mat3 turn(pose);
    const glm::vec3 tip = GetControllerTipWorldPosition(controller);
    const float r = m_cursorSize;
    if (drawing.GetBrushType(right) == BrushType::Cube)
    {
        glm::mat4 cube = glm::mat4(turn) * glm::scale(glm::mat4(1), glm::vec3(r * k_cubeScale));
        // The position goes in after the scaling and replaces the whole column, so the cube is
        // centred on the tip and not on the controller's own origin.
        cube[3] = glm::vec4(tip, 1);
        renderer.AddBox(cube, drawing.GetColor(right));
        renderer.CommitBoxes();
        return;
    }
    renderer.SetTexture(drawing.GetColorTexture(right));
    // Three corners make a single triangle in the controller's x-y plane, 2r wide and r high: for
    // r = 0.02, 0.04 by 0.02. Each is turned with the hand first and then moved to the tip.
    for (const glm::vec3 corner : {glm::vec3(-r, r / 2, 0), glm::vec3(r, r / 2, 0), glm::vec3(-r, -r / 2, 0)})
        renderer.AddVertexIntColor(tip + turn * corner, r, k_cursorVertexColor);
    renderer.CommitTriangles();
}
