/*
 * Turns the thumb's circling on the pad into frame changes, and draws the result on the
 * controller's screen and ring. Touch events start and end the contact, Update takes whole steps
 * from the wheel, and Scrub moves the wheel's target frame by them. The project loads a frame only
 * when the wheel grants a request, so the target can run ahead of the frame on show. The colour
 * index kept here is shared with the logic and the menu, and each change to it is passed on to the
 * menu's list.
 */
#include "toolchain/tools/pointtracer/pointtracertoolscene.h"

#include "core.h"
#include "foundation/pointtracemanager/pointtracemanager.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/pointtracer/pointtracertoolmenuhandler.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrstrings.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
constexpr glm::vec2 k_frameLine(10, 30), k_colorLine(10, 60);
constexpr float k_stepPulse = 0.5f;
/// In the controller models the pad lies in the x-z plane of its part, so the ring turns about y.
constexpr glm::vec3 k_padNormal(0, 1, 0);

const bool k_registered = ToolchainRegistry::Register<PointTracerToolScene>("PointTracerToolScene");
} // namespace

void PointTracerToolScene::Init(const pugi::xml_node& component)
{
    ScreenToolScene::Init(component);
    m_wheel = ScrubWheel();
    m_color = m_previousColor = 0;
}

std::string PointTracerToolScene::GetColorName() const { return PointTraceManager::GetColorNameByID(GetColorIndex()); }

void PointTracerToolScene::SetColorIndex(int color)
{
    if (m_color != k_eraser)
        m_previousColor = m_color;
    m_color = color;
    ShowColorInMenu();
}

void PointTracerToolScene::RestorePreviousColor()
{
    // The previous index is never the eraser's, so this always leaves erase mode; before any
    // choice it is 0. It is not altered here, so a second call changes nothing.
    m_color = m_previousColor;
    ShowColorInMenu();
}

void PointTracerToolScene::ShowColorInMenu()
{
    if (auto* menu = m_tool->GetComponent<PointTracerToolMenuHandler>())
        menu->SelectColor(GetColorIndex());
}

bool PointTracerToolScene::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ScreenToolScene::OnButtonTouch(controller, other, button);
    // The wheel takes its starting direction from where the thumb lands. Otherwise the first turn
    // would be measured from where the last touch ended, and the ring would jump.
    if (button == Controller::Touchpad && controller)
        m_wheel.Touch(Hands::GetAxis(*controller));
    return false;
}

bool PointTracerToolScene::OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ScreenToolScene::OnButtonUntouch(controller, other, button);
    if (button == Controller::Touchpad)
        m_wheel.Untouch();
    return false;
}

void PointTracerToolScene::OnPutAway()
{
    ScreenToolScene::OnPutAway();
    // The tool can be put away with the thumb still on the pad, so the touch is ended here without
    // waiting for an untouch event.
    m_wheel.Untouch();
}

void PointTracerToolScene::Update(float seconds)
{
    const ControllerPtr& controller = m_tool->GetController();
    // Called even without a project, and at most one step of 45 degrees comes back per call. With
    // no controller the zero position lies in the wheel's dead zone and turns nothing.
    const int steps = m_wheel.Turn(controller ? Hands::GetAxis(*controller) : glm::vec2(0), seconds);
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
    {
        m_wheel.Reset();
        return;
    }
    Scrub(*project, steps, seconds);
    RenderScreen();
}

void PointTracerToolScene::Scrub(VoxelProject& project, int steps, float seconds)
{
    const int frameCount = project.GetFrameCount();
    if (steps != 0)
    {
        if (const ControllerPtr& controller = m_tool->GetController())
            controller->SetHapticPulse(k_stepPulse);
        // The target wraps at both ends: with 100 frames and a frame step of 10, a step forward
        // from 95 gives 5 and a step back from 3 gives 93. The frame step follows the playback
        // rate, but is 1 when that rate exceeds the frame count.
        m_wheel.StepFrame(steps, GetScrubFrameStep(project.GetFrameHzValue(), frameCount), frameCount);
        // The thumb that turns the wheel may also have started a swipe.
        if (auto* swipe = m_tool->GetComponent<SwipeControlComponent>())
            swipe->ResetActiveMode();
    }
    // Needed on every frame, even with no steps, because the wheel's clock advances in this call.
    // It also pulls the target to the current frame during playback, and keeps a waiting request
    // for a later try while the project is busy.
    const std::optional frame =
        m_wheel.Request(seconds, project.GetCurrentFrameId(), project.IsPlaying(), project.IsBusy());
    if (frame)
        project.LoadFrame(*frame, true);
}

void PointTracerToolScene::RenderScreen()
{
    const std::string mode = GetColorIndex() == k_eraser
                                 ? "<c#aa2222ff>ERASER MODE</c>"
                                 : ZR::Format("Color: <c#a0a010ff>%s</c>", GetColorName().c_str());
    // Shows the wheel's target and not the project's current frame, so the number follows the
    // thumb while a load is still waiting.
    const ControllerScreen::Text texts[] = {
        {ZR::Format("Frame: <c#a0a010ff>%d</c>", m_wheel.GetTargetFrame()), ControllerScreen::k_lineStyle, k_frameLine},
        {mode, ControllerScreen::k_lineStyle, k_colorLine}};
    m_screen.Render(texts, true);
}

void PointTracerToolScene::LoadControllerModel(bool rightHand)
{
    ScreenToolScene::LoadControllerModel(rightHand);
    // Reset first, so that a model without a trackpad part does not keep the rest matrix of the
    // one before.
    m_trackpadRest = glm::mat4(1);
    if (ZR::SceneNode* ring = m_model.trackpad)
    {
        ring->m_visible = true;
        m_trackpadRest = ring->m_localMatrices.front();
    }
}

void PointTracerToolScene::DrawController(ControllerModel& model, ZR::SceneRenderer& renderer,
                                          const ControllerPtr& controller)
{
    // The wheel's angle is a running total, so the matrix is rebuilt from the rest pose each time.
    // Angles of 0.1 and then 0.2 leave the ring at 0.2; turning the current matrix would add them
    // up to 0.3. With the rest matrix on the left, the turn is about the part's own axis.
    if (model.trackpad)
        model.trackpad->SetLocalMatrix(m_trackpadRest * glm::rotate(glm::mat4(1), m_wheel.GetAngle(), k_padNormal));
    ToolScene::DrawController(model, renderer, controller);
}
