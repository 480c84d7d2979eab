/*
 * Gives learning exercises what they need from the room by passing their requests on to services
 * reached through Core: messages, a floating continue button, a question menu, and the names of
 * the selected mesh, tools and headset. A continue button is added under a key, drawn with
 * DrawContinueButton and taken out again under the same key. A question is a weak handle from
 * OpenQuestion that CloseQuestion accepts as long as the menu behind it lives.
 */
#include "presentations/roomexercisestage.h"

#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/surfacemesh.h"
#include "hud/hud.h"
#include "interactiveobject/interactiveobject.h"
#include "interactiveobject/objectscene.h"
#include "interactiveobject/spheres/primativemeshrenderer.h"
#include "menustates/menustatemachine.h"
#include "menustates/multiplechoicemenustate.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/toolchaincontrols.h"
#include "virtualdisplay/virtualdisplay.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrvr/icontroller.h"
#include "zrframework/zrvr/idevice.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
constexpr float k_buttonRadius = 0.05f;
constexpr float k_buttonScale = 0.8f;
constexpr float k_touchedButtonScale = 0.9f;
constexpr glm::vec4 k_buttonColour(0.235f, 0.235f, 0.235f, 0.275f);
constexpr glm::vec4 k_touchedButtonColour(0, 1, 0, 0.275f);
/// How far before the viewer the button floats, and where it sits in the room's frame.
constexpr float k_buttonDistance = 0.4f;
constexpr glm::vec4 k_buttonOffset(0, -0.125f, -0.1f, 1);
/// The views of the display that a question covers.
constexpr int k_questionViews[] = {1, 2};

/// h − 0.4 · c2 / |c2| + M · offset + c3, for the head h and the columns c2 and c3 of the room's matrix M.
glm::vec3 ContinueButtonPosition(const ZR::VRWorldTransform& world)
{
    const glm::mat4 matrix = world.GetMatrix();
    // Dividing by the column's length takes out the room's scale, so the button stays 0.4 from the
    // head at any zoom, while the offset grows and shrinks with the room. With the identity matrix
    // and the head at (0, 1.6, 0), the result is (0, 1.6, -0.4) + (0, -0.125, -0.1) = (0, 1.475,
    // -0.5).
    const glm::vec4 forward = matrix[2];
    return world.GetHeadPosition() - k_buttonDistance * glm::vec3(forward) / glm::length(forward) +
           glm::vec3(matrix * k_buttonOffset) + glm::vec3(matrix[3]);
}
} // namespace

void RoomExerciseStage::ShowMessage(const std::string& text, int milliseconds, float scale, glm::vec3 offset)
{
    m_core->GetHUD()->ShowMessage(text, milliseconds, scale, offset);
}

ZR::EventManager* RoomExerciseStage::GetEventManager() { return m_core->GetEventManager(); }

std::shared_ptr<InteractivePoint> RoomExerciseStage::AddContinueButton(const std::string& key,
                                                                       std::function<void()> onRelease)
{
    // Set up completely before it enters the scene. The scene and the caller get the same object,
    // and the key is needed later to remove it.
    auto button = std::make_shared<InteractiveFixedPoint>();
    button->SetRadius(k_buttonRadius);
    button->SetEnabled(true);
    button->SetOnRelease(std::move(onRelease));
    m_core->GetObjectScene()->AddObject(button, key);
    return button;
}

void RoomExerciseStage::DrawContinueButton(InteractivePoint& button)
{
    const glm::vec3 position = ContinueButtonPosition(*m_core->GetVRWorldTransform());
    // Read before the button is moved below, so the look follows the touch found at its former
    // place.
    const bool isTouched = button.IsHovered();
    const float scale = isTouched ? k_touchedButtonScale : k_buttonScale;
    m_core->GetInstancedMeshRenderer()->AddSphere(glm::scale(glm::translate(glm::mat4(1), position), glm::vec3(scale)),
                                                  isTouched ? k_touchedButtonColour : k_buttonColour);
    // Moves the touch target to where the sphere is drawn; otherwise the button would stay behind
    // as the viewer moves.
    button.SetPositionAndRotation(position, glm::mat4(1));
    m_continueLabel.SetText("Continue");
    m_continueLabel.Show(m_core->GetSceneServices(), position);
}

// Removes whatever the scene holds under the key, so exercises need keys of their own.
void RoomExerciseStage::ClearContinueButtons(const std::string& key) { m_core->GetObjectScene()->ClearObjects(key); }

void RoomExerciseStage::RemoveContinueButton(const std::shared_ptr<InteractivePoint>& button, const std::string& key)
{
    m_core->GetObjectScene()->RemoveObject(button, key);
}

std::optional<std::string> RoomExerciseStage::GetSelectedMeshName()
{
    const VoxelProject* project = m_core->GetCurrentProject();
    // Each step allows for a missing link: no project, no mesh manager or no selection all end in
    // nullopt.
    const MeshManager* meshes = project ? project->GetMeshManager() : nullptr;
    const MeshManager::MeshPtr mesh = meshes ? meshes->GetSelectedMesh() : nullptr;
    if (!mesh)
        return std::nullopt;
    return mesh->GetName();
}

std::optional<std::pair<std::string, std::string>> RoomExerciseStage::GetToolNames(const ToolchainControls* toolchain)
{
    if (!toolchain)
        return std::nullopt;
    // The right hand comes first, then the left.
    return std::pair(toolchain->GetRightToolName(), toolchain->GetLeftToolName());
}

ExerciseStage::Question RoomExerciseStage::OpenQuestion(std::vector<std::string> options, std::string question,
                                                        std::function<void(std::string)> onAnswer)
{
    m_core->GetVirtualDisplay()->ResetPosition();
    MenuStateMachine& menus = *m_core->GetMenuStateMachine();
    auto* menu = menus.PushState<MultipleChoiceMenuState>();

    // The answer callback lives as long as the menu, and the handle with it.
    auto handle = std::make_shared<MenuState*>(menu);
    // The callback owns the only lasting reference to the handle. When the menu goes and takes the
    // callback with it, the weak handle expires, so a stale question is noticed without touching
    // the dead menu.
    menu->SetAnswerCallback([handle, onAnswer = std::move(onAnswer)](std::string chosen) { onAnswer(chosen); });
    // Hidden here and shown again in CloseQuestion, so the two calls belong together.
    ShowQuestionViews(false);
    m_core->GetVirtualDisplay()->StartTransitionToNormalMode();
    menu->SetQuestion(std::move(options), std::move(question));
    return handle;
}

void RoomExerciseStage::CloseQuestion(const Question& question)
{
    const auto menu = std::static_pointer_cast<MenuState*>(question.lock());
    MenuStateMachine& menus = *m_core->GetMenuStateMachine();
    // Pops only when this question's menu is on top. If it is already gone or another menu lies
    // above it, popping would remove the wrong state.
    if (!menu || menus.GetCurrentState() != *menu)
        return;
    menus.PopState();
    ShowQuestionViews(true);
}

void RoomExerciseStage::ShowQuestionViews(bool visible)
{
    for (const int view : k_questionViews)
        m_core->GetVirtualDisplay()->SetViewVisible(view, visible);
}

ControllerPrompt::Family RoomExerciseStage::GetHeadsetFamily()
{
    const VRSelector& selector = *m_core->GetVRSelector();
    // The selector's state settles this family at once, without a look at the controller models.
    if (selector.GetCurrentState() == VRSelector::Oculus)
        return ControllerPrompt::Family::Oculus;
    const std::shared_ptr<ZR::VR::IDevice> device = selector.GetVR();
    const bool isWindowsMixedReality =
        device && (ControllerPrompt::IsWindowsMixedRealityModel(device->GetControllerModel(true)) ||
                   ControllerPrompt::IsWindowsMixedRealityModel(device->GetControllerModel(false)));
    return isWindowsMixedReality ? ControllerPrompt::Family::WindowsMixedReality : ControllerPrompt::Family::Other;
}

bool RoomExerciseStage::IsWindowsMixedReality(const ZR::VR::IController& controller)
{
    const std::shared_ptr<ZR::VR::IDevice> device = m_core->GetVRSelector()->GetVR();
    // Asks only for the hand that holds this controller, unlike GetHeadsetFamily, which accepts
    // either.
    return device && ControllerPrompt::IsWindowsMixedRealityModel(device->GetControllerModel(controller.isRightHand));
}

std::vector<int> RoomExerciseStage::GetButtonStates(ZR::VR::IController& controller) { return controller.GetButtons(); }
