/*
 * Runs the touchpad dial that picks the radius for new nodes and shows that radius beside the
 * controller. Pad touches start and end a touch in the base class, Update then advances it, draws
 * the label and turns the dial, and other code reads the result through GetRadiusStep. The
 * "lockRadius" setting of the hand is consulted at each use rather than stored, so a change in the
 * menu takes effect at once.
 */
#include "toolchain/tools/swc/swctoolscene.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/swcmanager/swcmanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/controllerdial.h"
#include "toolchain/tools/swc/swctoollogic.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace
{
constexpr float k_labelSize = 0.00025f;
/// The label sits beside the tip, along the controller's y and z.
constexpr float k_labelAbove = 0.075f, k_labelBack = 0.01f;

const bool k_registered = ToolchainRegistry::Register<SWCToolScene>("SWCToolScene");
} // namespace

void SWCToolScene::Init(const pugi::xml_node& component)
{
    // The base comes first, so that the wheel settings below have the last word.
    DialToolScene::Init(component);
    m_dial.wheels[ModeWheel] = {.stepCount = 4, .coasting = true};
    m_dial.wheels[RadiusWheel] = {.angle = glm::quarter_pi<float>(), .stepCount = k_radiusSteps, .coasting = false};
    m_dial.cyclic = false;
    // The dial flips over to the radius wheel during its first updates.
    m_dial.activeWheel = ModeWheel;
    m_dial.targetWheel = RadiusWheel;
    m_dial.stepCallback = [this] { CancelSwipe(); };
}

bool SWCToolScene::IsRadiusLocked() const
{
    // The same keys that the menu handler builds with HandKey("lockRadius"); the spelling must
    // agree.
    return ConfigManager::GetBoolVariable(m_tool->IsRightHand() ? "lockRadiusR" : "lockRadiusL");
}

/// Circling on the pad is no swipe.
void SWCToolScene::CancelSwipe() const
{
    // The swipe component is optional; without it there is nothing to reset.
    if (auto* swipe = m_tool->GetComponent<SwipeControlComponent>())
        swipe->ResetActiveMode();
}

bool SWCToolScene::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    DialToolScene::OnButtonTouch(controller, other, button);
    // The lock stops a touch only from beginning. OnButtonUntouch ends it regardless, so one that
    // began before the lock was set does not linger.
    if (button == Controller::Touchpad && !IsRadiusLocked())
        BeginTouch(controller);
    return false;
}

bool SWCToolScene::OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    DialToolScene::OnButtonUntouch(controller, other, button);
    if (button == Controller::Touchpad)
        EndTouch();
    return false;
}

// The wheel counts from 0, so its steps 0 to 49 become 1 to 50 and the radius is never zero.
int SWCToolScene::GetRadiusStep() const { return m_dial.wheels[RadiusWheel].currentStep + 1; }

void SWCToolScene::SetRadiusStep(int step)
{
    TouchpadDial::Wheel& wheel = m_dial.wheels[RadiusWheel];
    // Aims at the middle of the step, away from the borders with its neighbours: step 1 lies half
    // a step angle in, step 50 at 49.5 step angles.
    wheel.angle = (float(step) - 0.5f) * wheel.GetStepAngle();
    CancelSwipe();
}

void SWCToolScene::Update(float seconds)
{
    UpdateTouch(seconds);
    // The label is drawn before the dial moves, so it shows the step as of the previous update.
    if (IsTouching() && GetCore().GetProject())
        DrawRadiusLabel();
    const ControllerPtr& controller = m_tool->GetController();
    // The pad's state is read from the controller itself, so a lock set in mid-touch stops the
    // dial even though the label can stay.
    if (controller && (Hands::GetButtonState(*controller, Controller::Touchpad) & Controller::Touched) &&
        !IsRadiusLocked())
        UpdateDial(m_dial, controller, seconds);
}

/// The radius of the dial's step in the project's unit.
void SWCToolScene::DrawRadiusLabel() const
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    const SWCManager* skeleton = project ? project->GetSWCManager() : nullptr;
    LabelTextureFactory* labels = GetCore().GetLabelTextureFactory();
    const ControllerPtr& controller = m_tool->GetController();
    if (!skeleton || !labels || !controller || !project->GetTransformation())
        return;

    // About 1/√3, which makes the vector (d, d, d) one unit long. Its length after the transform
    // is then the scale itself, 2 for a uniform scale of 2, and the w of 0 keeps translation out.
    constexpr float k_diagonal = 0.57735f;
    const float skeletonScale =
        glm::length(glm::vec3(skeleton->GetTransform() * glm::vec4(k_diagonal, k_diagonal, k_diagonal, 0)));
    // Goes from room units through project units to the skeleton's own. Step 10 is 0.03 in the
    // room; with a project scale of 0.1 and a skeleton scale of 2 that is 0.03 / 0.1 / 2 = 0.15.
    const float radius = float(GetRadiusStep()) * SWCToolLogic::k_radiusPerStep /
                         project->GetTransformation()->GetScale() / skeletonScale;
    const std::string text =
        ZR::Format("<c#555555ff><b>Radius:</b></c> %.2f <b>%s</b>", radius, project->GetProjectUnit().c_str());

    TextEngine& textEngine = TextEngine::GetInstance();
    const int style = textEngine.GetFontStyleIndex("Large");
    const glm::ivec4 white(255);
    // Measured with the same text and style that the texture is made with, so the two must change
    // together.
    const glm::ivec2 size = textEngine.GetTextSize(text, white, style);
    const std::shared_ptr<ZR::Texture> texture =
        labels->GetTexture(text, white, glm::vec4(0, 0, 0, 1), style, size, false);
    // Columns 1 and 2 of the pose are the controller's y and z axes in the world, so the label
    // follows the hand as it turns.
    const glm::mat4 pose = GetCore().GetVRWorldTransform()->TransformMatrix(controller->transform);
    const glm::vec3 place = GetControllerTipWorldPosition(controller) + k_labelAbove * glm::vec3(pose[1]) +
                            k_labelBack * glm::vec3(pose[2]);
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    renderer.AddVertex(place, k_labelSize, glm::ivec4(0, 0, 0, 255));
    renderer.SetTexture(texture, size / 2);
    renderer.CommitBillboards();
}
