/*
 * Turns the thumb's movement on the touchpad into steps of a dial with two wheels and reads the
 * brush radius off the second one. Init sets both wheels up, touching and leaving the pad begin
 * and end a touch, and Update advances first the touch and then the dial. GetBrushRadius goes by
 * the size wheel's current step alone.
 */
#include "toolchain/tools/meshcorrector/meshcorrectortoolscene.h"

#include "core.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/controllerdial.h"

namespace
{
const bool k_registered = ToolchainRegistry::Register<MeshCorrectorToolScene>("MeshCorrectorToolScene");

constexpr int k_modeSteps = 4;
constexpr int k_sizeWheel = 1;
/// The size dial starts half way round, at a brush of 0.0208.
constexpr int k_startStep = 25;
} // namespace

void MeshCorrectorToolScene::Init(const pugi::xml_node& component)
{
    DialToolScene::Init(component);
    m_dial.wheels[0] = {.stepCount = k_modeSteps, .coasting = true};
    m_dial.wheels[k_sizeWheel] = {.stepCount = k_sizeSteps, .coasting = false};
    // Angle and step are set together: the radius is read from the step, so an angle set alone
    // would leave the brush at another size than the dial shows.
    m_dial.wheels[k_sizeWheel].angle = m_dial.wheels[k_sizeWheel].GetRestingAngle(k_startStep);
    m_dial.wheels[k_sizeWheel].currentStep = k_startStep;
    m_dial.cyclic = true;
    m_dial.activeWheel = 0;
    m_dial.targetWheel = k_sizeWheel;
    m_dial.stepCallback = [this] {
        // The thumb that turns the dial may also have started a swipe.
        if (auto* swipe = m_tool->GetComponent<SwipeControlComponent>())
            swipe->ResetActiveMode();
    };
}

bool MeshCorrectorToolScene::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ToolScene::OnButtonTouch(controller, other, button);
    if (button == Controller::Touchpad)
        BeginTouch(controller);
    return false;
}

bool MeshCorrectorToolScene::OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ToolScene::OnButtonUntouch(controller, other, button);
    if (button == Controller::Touchpad)
        EndTouch();
    return false;
}

void MeshCorrectorToolScene::Update(float seconds)
{
    if (!GetCore().GetCurrentProject())
        return;
    // Comes before the test for a click, so the touch is still followed while the dial is held.
    UpdateTouch(seconds);
    const ControllerPtr& controller = m_tool->GetController();
    // A click of the pad holds the dial still.
    if (controller && Hands::IsPressed(*controller, Controller::Touchpad))
        return;
    UpdateDial(m_dial, controller, seconds);
}

float MeshCorrectorToolScene::GetBrushRadius() const
{
    // One is added so that step 0 still gives a brush: 1 * 0.0008 = 0.0008, and the last step, 49,
    // gives 50 * 0.0008 = 0.04.
    return float(m_dial.wheels[k_sizeWheel].currentStep + 1) * k_radiusStep;
}
