/*
 * Draws what the decorator shows at the controller tip and holds the colour and thickness of new
 * decorations. DecoratorToolLogic starts and stops the previews and sets the idle and selection
 * flags; Update then draws one thing per frame, with a preview taking precedence over the tip
 * marker. The thickness comes from one wheel of the touchpad dial, which Update turns after
 * drawing. Anchors are kept in project coordinates, while thickness is in world units, so the
 * drawing methods convert between the two.
 */
#include "toolchain/tools/decorator/decoratortoolscene.h"

#include "application/usergeometrysync.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/controllerdial.h"
#include "toolchain/tools/common/tipcross.h"

#include <array>

namespace
{
// Indexes of m_dial.wheels.
enum Wheel
{
    Coarse,
    Thickness,
};

/// The decorations' own colours, in the order of the menu's colour names.
constexpr std::array<glm::ivec3, 7> k_colors = {
    {{240, 0, 15}, {255, 127, 0}, {255, 240, 15}, {0, 240, 15}, {0, 255, 255}, {0, 0, 255}, {139, 0, 139}}};
constexpr int k_previewAlpha = 100;
constexpr glm::ivec4 k_selectionRed(255, 0, 0, 100);
// Starting at step 25 gives (25 + 1) * 0.0004 = 0.0104 world units.
constexpr int k_thicknessSteps = 50, k_firstThicknessStep = 25;
/// World units per step of the thickness wheel.
constexpr float k_thicknessPerStep = 0.0004f;
constexpr float k_dash = 0.02f, k_lineWidth = 0.001f, k_tipPoint = 0.003f;
/// Of the arrow's head, along the arrow from its point, and its width there in radii.
constexpr float k_headLength = 0.33f, k_headWidth = 1.75f;
/// Of the box preview's dashes and edges, in radii.
constexpr float k_boxDash = 5, k_boxEdge = 0.5f;

const bool k_registered = ToolchainRegistry::Register<DecoratorToolScene>("DecoratorToolScene");
} // namespace

void DecoratorToolScene::Init(const pugi::xml_node& component)
{
    DialToolScene::Init(component);
    StopPreview();
    m_dial.wheels[Coarse] = {.stepCount = 4, .coasting = true};
    m_dial.wheels[Thickness] = {.stepCount = k_thicknessSteps, .currentStep = k_firstThicknessStep, .coasting = false};
    // The angle is set along with the step, so that the wheel starts at rest on step 25 instead of
    // at an angle that belongs to another step.
    m_dial.wheels[Thickness].angle = m_dial.wheels[Thickness].GetRestingAngle(k_firstThicknessStep);
    m_dial.cyclic = false;
    // The dial flips over to the thickness in its first frames.
    m_dial.activeWheel = Coarse;
    m_dial.targetWheel = Thickness;
    m_dial.stepCallback = [this] {
        if (auto* swipe = m_tool->GetComponent<SwipeControlComponent>())
            swipe->ResetActiveMode();
    };
    SetColorIndex(0);
}

bool DecoratorToolScene::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    DialToolScene::OnButtonTouch(controller, other, button);
    if (button == Controller::Touchpad)
        BeginTouch(controller);
    return false;
}

bool DecoratorToolScene::OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    DialToolScene::OnButtonUntouch(controller, other, button);
    if (button == Controller::Touchpad)
        EndTouch();
    return false;
}

void DecoratorToolScene::SetColorIndex(int index)
{
    // An index out of range keeps the old colour and index, so the pair always matches.
    if (index < 0 || index >= int(k_colors.size()))
        return;
    m_colorIndex = index;
    // Stored opaque for the decorations themselves; the previews take the RGB part and put their
    // own alpha on it.
    m_color = glm::ivec4(k_colors[index], 255);
}

float DecoratorToolScene::GetThickness() const
{
    // The added one keeps the thinnest setting above zero: step 0 gives 0.0004, step 49 gives
    // 0.02.
    return float(m_dial.wheels[Thickness].currentStep + 1) * k_thicknessPerStep;
}

void DecoratorToolScene::StartArrowPreview() { StartPreview(true); }

void DecoratorToolScene::StartBoxPreview() { StartPreview(false); }

// Sets one flag and clears the other, so the two previews never run together. The anchor is the
// tip at the time of the call, so starting again moves it.
void DecoratorToolScene::StartPreview(bool arrow)
{
    m_anchor = glm::vec4(GetControllerTipProjectPosition(m_tool->GetController()), 1);
    m_arrowPreview = arrow;
    m_boxPreview = !arrow;
}

// The radius follows zooming: a thickness of 0.0104 in a preview begun at scale 2 is drawn as
// 0.0208 once the project is at scale 4. Without a project nothing is drawn, and the touch and the
// dial stand still too.
void DecoratorToolScene::Update(float seconds)
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;
    // The thickness as it looks now, after any zoom since the preview began.
    const float radius = GetThickness() / m_previewScale * project->GetTransformation()->GetScale();
    if (m_arrowPreview)
        DrawArrowPreview(*project, radius);
    else if (m_boxPreview)
        DrawBoxPreview(*project, radius);
    else
        DrawTip();
    // Comes after the drawing, so a step turned in this frame shows in the next one.
    UpdateTouch(seconds);
    UpdateDial(m_dial, m_tool->GetController(), seconds);
}

/// Narrows to a point at the first point placed.
void DecoratorToolScene::DrawArrowPreview(const BaseProject& project, float radius) const
{
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    UserGeometrySync* sync = GetCore().GetUserGeometrySync();
    const float scale = project.GetTransformation()->GetScale();
    const glm::vec3 point = project.GetTransformation()->LocalToWorld(glm::vec3(m_anchor));
    const glm::vec3 tip = GetControllerTipWorldPosition(m_tool->GetController());
    const glm::ivec4 translucent(glm::ivec3(m_color), k_previewAlpha);
    renderer.DrawLine(sync, tip, point, k_dash, k_lineWidth, translucent);

    // A third of the way from the first point to the tip: with the two 0.3 apart, the head ends
    // 0.099 from the point.
    const glm::vec3 head = point + k_headLength * (tip - point);
    // The four vertices are the arrow's outline from point to tail, and their order matters. The
    // two at the head's end share a position but not a width, which makes the step from head to
    // shaft: for a radius of 0.01, 0.0175 and then 0.01.
    renderer.AddVertex(point, scale * k_lineWidth, translucent);
    renderer.AddVertex(head, k_headWidth * radius, translucent);
    renderer.AddVertex(head, radius, translucent);
    renderer.AddVertex(tip, radius, translucent);
    // There may be no sync object; the drawing itself goes on without it.
    if (sync)
        sync->RecordCylinders();
    renderer.CommitCylinders();
}

void DecoratorToolScene::DrawBoxPreview(const BaseProject& project, float radius) const
{
    // Both corners stay in project coordinates and the transform places them, so the box lines up
    // with the project's axes, not the world's.
    const glm::vec3 tip = GetControllerTipProjectPosition(m_tool->GetController());
    GetCore().GetGeometryRenderer()->DrawBox(GetCore().GetUserGeometrySync(), tip, glm::vec3(m_anchor),
                                             project.GetTransformation()->GetCorrectedTransform(), k_boxDash * radius,
                                             k_boxEdge * radius, glm::ivec4(glm::ivec3(m_color), k_previewAlpha));
}

void DecoratorToolScene::DrawTip() const
{
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    UserGeometrySync* sync = GetCore().GetUserGeometrySync();
    const glm::vec3 tip = GetControllerTipWorldPosition(m_tool->GetController());
    // Selection comes before the idle check, so the cross shows whatever m_idle says. With neither
    // flag set, nothing is drawn.
    if (m_selecting)
        return renderer.DrawCross(sync, tip, TipCross::k_halfLength, TipCross::k_width, k_selectionRed);
    if (!m_idle)
        return;
    renderer.AddVertex(tip, k_tipPoint, glm::ivec4(glm::ivec3(m_color), k_previewAlpha));
    if (sync)
        sync->RecordPoints();
    renderer.CommitPoints();
}
