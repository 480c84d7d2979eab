/*
 * Keeps for each hand its controller, its tool and the tool before that, indexed by whether it is
 * the right hand. Controller changes fill or clear these records, `SetTool` swaps the tool in
 * them, and the button callbacks find the tool by its controller and offer it the event. Each
 * frame updates the held tools, then logs and shares the hands; drawing is separate and runs per
 * view. A hand without a controller holds no tool, and the lookups count on that.
 */
#include "toolchain/toolchain.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "handheld/flipmenu.h"
#include "handheld/wristwatch.h"
#include "keyframes/currentkeyframe.h"
#include "keyframes/keyframemanager.h"
#include "menustates/menustatemachine.h"
#include "toolchain/components/defaulttooldevices.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/controllerconstants.h"
#include "toolchain/menus/toolmenus.h"
#include "toolchain/toolscene.h"
#include "usagereporter/usagereporter.h"
#include "virtualdisplay/virtualdisplay.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"

#include <glm/gtc/matrix_transform.hpp>

#include <utility>

namespace
{
/// A hand is given both, so that it holds the second and a quick switch leads to the first.
constexpr const char* k_defaultTools[] = {"CutplaneTool", "transformTool"};
// Compared with the frame times added up since the press: at 0.1 s a frame, a release after two
// frames is a click and one after three is not.
constexpr float k_quickSwitchSeconds = 0.25f;
constexpr bool k_rightThenLeft[] = {true, false};
/// A controller's pose is that of its head; the hand that holds it ends this far behind, along the handle.
constexpr glm::vec3 k_wristFromHead(0, -0.012f, 0.18f);

void PutAway(const ToolPtr& tool)
{
    if (tool)
        tool->ForEachComponent(&ToolComponent::OnPutAway);
}

glm::mat4 Turn(float degrees, const glm::vec3& axis) { return glm::rotate(glm::mat4(1), glm::radians(degrees), axis); }
} // namespace

// `m_toolFactory` is built before `m_hands` and the members declared after it, so its constructor
// can't use them through the pointer it is given. The tools are loaded later, in `Init`.
Toolchain::Toolchain(Core* core)
    : m_core(core),
      m_toolFactory(core, this),
      m_remoteController(std::make_shared<ZR::VR::FakeController>("multiplayerFakeController", -1)),
      m_sceneRenderer(std::make_unique<ZR::SceneRenderer>()),
      m_controllerConstants(std::make_unique<ControllerConstants>())
{
}

// Defaulted here, where the types that the header only declares and holds by `std::unique_ptr` are
// complete.
Toolchain::~Toolchain() = default;

void Toolchain::Init()
{
    // `CreateRadialMenu` returns null until this has loaded.
    m_radialMenuTemplate = GUILoader::GetInstance().LoadDOC("RadialMenu.xml");
    m_toolFactory.LoadTools();
    m_controllerConstants->Load();
}

void Toolchain::Update(float seconds)
{
    for (const bool right : k_rightThenLeft)
    {
        Hand& hand = m_hands[right];
        if (hand.switchHeldSeconds)
            *hand.switchHeldSeconds += seconds;

        // A copy, since a component may choose another tool.
        if (const ToolPtr tool = hand.tool)
        {
            tool->InitSceneIfNeeded();
            // Once a component has changed the hand's tool, the remaining components of the old
            // one are skipped: they have already been told `OnPutAway` and must not act for the
            // hand.
            tool->ForEachComponent([&](ToolComponent& component) {
                if (hand.tool == tool)
                    component.Update(seconds);
            });
            m_controllerConstants->DrawButtonLabels(*tool);
        }
    }
    // Comes after both hands, so a tool chosen during this update gets the frame's time.
    LogToolTime(seconds);
    ShareHands();
    m_sceneRenderer->Update();
}

/// Under the pair held, as "transformToolR_CutplaneToolL".
void Toolchain::LogToolTime(float seconds)
{
    if (!m_usageReporter)
        return;
    const auto part = [this](bool right) {
        const std::string& name = GetToolName(right);
        return (name.empty() ? std::string("NoTool") : name) + (right ? "R" : "L");
    };
    m_usageReporter->UpdateLogTime(part(true) + "_" + part(false), seconds);
}

void Toolchain::Draw(ZR::Camera* camera)
{
    m_sceneRenderer->Clear();
    // A film of a narration shows the narrator's tools, not the viewer's.
    const bool isFilmingNarration = IsFilmingNarration(*m_core);
    for (const bool right : k_rightThenLeft)
    {
        if (const ToolPtr& tool = GetHeldTool(right); tool && !isFilmingNarration)
            DrawTool(*tool, *camera);
    }
    DrawRemoteTools(*camera);
}

void Toolchain::DrawTool(Tool& tool, const ZR::Camera& camera)
{
    // Other users' tools do not pass through `Update`, so this is where their models get loaded.
    tool.InitSceneIfNeeded();
    if (ToolScene* scene = tool.GetComponent<ToolScene>(); scene && !scene->IsHidden())
        scene->DrawScene(*m_sceneRenderer, camera);
}

void Toolchain::SetTool(bool rightHand, ToolPtr tool)
{
    Hand& hand = m_hands[rightHand];
    // Choosing the held tool again must stop here, or it would become its own `previousTool` and
    // the quick switch would lead nowhere.
    if (!tool || !hand.controller || tool == hand.tool)
        return;

    // Leaving the key frame tool ends the intro.
    if (hand.tool && hand.tool->GetInfo().displayName == "KeyFrame Tool")
        m_core->GetKeyFrameManager()->SetPlayIntroSequence(false);
    PutAway(hand.tool);
    tool->SetController(hand.controller);
    // The old tool becomes the one to go back to, so quick switches alternate: going from
    // "CutplaneTool" to "transformTool" remembers the first, and going back remembers the second.
    hand.previousTool = std::exchange(hand.tool, std::move(tool));
    TellToolsOfControllers();
    ShareToolNames();
}

void Toolchain::SelectDefaultTool(bool rightHand)
{
    for (const char* name : k_defaultTools)
        m_core->GetMenuStateMachine()->SelectTool(rightHand, name);
}

void Toolchain::SelectDefaultTools()
{
    for (const bool right : {false, true})
    {
        if (m_hands[right].controller)
            SelectDefaultTool(right);
    }
}

ToolPtr Toolchain::GetDeviceEntry(const ControllerPtr& controller) const
{
    for (const Hand& hand : m_hands)
    {
        // A null controller can match only a hand without one, which holds no tool, so the result
        // is null either way.
        if (hand.controller == controller)
            return hand.tool;
    }
    return nullptr;
}

const std::string& Toolchain::GetToolName(bool rightHand) const
{
    static const std::string none;
    return GetHeldTool(rightHand) ? GetHeldTool(rightHand)->GetName() : none;
}

std::optional<glm::mat4> Toolchain::GetWristTransform() const
{
    // With the setting on, the watch is on the left hand.
    const bool right = !ConfigManager::GetBoolVariable("isPrimaryWristHand");
    if (!m_hands[right].controller)
        return std::nullopt;

    constexpr glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const glm::mat4 hand = glm::translate(Hands::GetWorldPose(*m_core, *m_hands[right].controller), k_wristFromHead);
    // The rightmost turn acts first: on the right hand about z, then x, then y, all around the
    // wrist point.
    return right ? hand * Turn(240, y) * Turn(-70, x) * Turn(-60, z) : hand * Turn(-90, x) * Turn(20, y);
}

void Toolchain::UpdateWristWidgets()
{
    const std::optional wrist = GetWristTransform();
    if (!wrist)
        return;

    Wristwatch& watch = *m_core->GetWristwatch();
    watch.SetTransform(*wrist);
    m_core->GetFlipMenu()->SetHandTransform(watch.GetTransform());
}

void Toolchain::UpdateDisabledTools()
{
    m_disabledTools.clear();
    for (const ToolInfo& info : m_toolFactory.GetToolList())
    {
        // The right-hand instance answers for both hands.
        if (m_toolFactory.FindTool(info.name, true)->IsDisabled())
            m_disabledTools.push_back(info.displayName);
    }
}

void Toolchain::InvalidateToolScenes() { m_toolFactory.ForEachLocalTool(&Tool::InvalidateScene); }

std::unique_ptr<ToolMenuSet> Toolchain::MakeMenus(MenuStateMachine& machine)
{
    return std::make_unique<ToolMenus>(machine, shared_from_this());
}

std::unique_ptr<GUIActor> Toolchain::CreateRadialMenu() const
{
    // Each caller gets its own clone, which keeps the template blank.
    return m_radialMenuTemplate ? m_radialMenuTemplate->CloneTree() : nullptr;
}

void Toolchain::Route(InputHandler handler, const ControllerPtr& controller, const ControllerPtr& other,
                      Controller::Button button)
{
    // The copy keeps the tool alive if a component puts another in the hand; the event still runs
    // on through the old tool's components.
    if (const ToolPtr tool = GetDeviceEntry(controller))
        tool->DispatchInput([&](ToolComponent& component) { return (component.*handler)(controller, other, button); });
}

/// The grip also switches, on controllers that have no button to spare.
bool Toolchain::IsSwitchButton(Controller::Button button) const
{
    const bool hasSpareButton = m_core->GetVRSelector()->GetCurrentState() == VRSelector::Oculus ||
                                Hands::GetHeadsetType(*m_core) == ZR::VR::HeadsetType::WindowsMRMotion;
    return button == Controller::Secondary || (button == Controller::Grip && !hasSpareButton);
}

void Toolchain::OnPress(ControllerPtr controller, ControllerPtr other, Controller::Button button)
{
    Route(&ToolComponent::OnButtonPress, controller, other, button);
    // Looked up again, because the press may have changed the tool. The menu opens only after the
    // dispatch has ended.
    if (const ToolPtr tool = GetDeviceEntry(controller))
    {
        if (auto* radial = tool->GetComponent<RadialMenuComponent>())
            radial->OpenIfRequested();
    }
    // The timing starts even if a component consumed the press.
    if (controller && IsSwitchButton(button))
        m_hands[controller->isRightHand].switchHeldSeconds = 0;
}

void Toolchain::OnUnpress(ControllerPtr controller, ControllerPtr other, Controller::Button button)
{
    // Routed first, so that the tool still in the hand hears the release before a quick switch
    // puts it away.
    Route(&ToolComponent::OnButtonUnpress, controller, other, button);
    if (!controller || !IsSwitchButton(button))
        return;

    // Some controllers report their grip as both buttons; the second release finds the press spent.
    Hand& hand = m_hands[controller->isRightHand];
    // Cleared after a long press too, or `Update` would go on counting.
    const std::optional<float> held = std::exchange(hand.switchHeldSeconds, std::nullopt);
    const bool isClick = held && *held <= k_quickSwitchSeconds;
    if (isClick && hand.controller == controller && hand.previousTool && !ConfigManager::GetBoolVariable("demoMode"))
    {
        m_core->GetMenuStateMachine()->SelectTool(controller->isRightHand, hand.previousTool->GetName());
        controller->SetHapticPulse(0.2f);
    }
}

void Toolchain::OnTouch(ControllerPtr controller, ControllerPtr other, Controller::Button button)
{
    Route(&ToolComponent::OnButtonTouch, controller, other, button);
}

void Toolchain::OnUntouch(ControllerPtr controller, ControllerPtr other, Controller::Button button)
{
    Route(&ToolComponent::OnButtonUntouch, controller, other, button);
}

void Toolchain::OnControllersChanged(std::vector<ControllerPtr>& controllers, ControllerPtr left, ControllerPtr right)
{
    m_devices = controllers;
    // Both hands are set before any default is chosen, so no tool is selected while one hand still
    // has its old controller.
    SetController(true, right);
    SetController(false, left);
    m_core->GetVirtualDisplay()->SetControllers(right, left);

    // A hand that kept its controller keeps its tool; one whose controller is new was emptied by
    // `SetController` and gets the defaults.
    for (const bool rightHand : {false, true})
    {
        if (m_hands[rightHand].controller && !m_hands[rightHand].tool)
            SelectDefaultTool(rightHand);
    }
    // Needed even if no tool was chosen, as the device list or the other hand's controller may
    // have changed.
    TellToolsOfControllers();
}

void Toolchain::SetController(bool rightHand, ControllerPtr controller)
{
    // Set even for a controller that stays, since the button callbacks pick the hand by this flag.
    if (controller)
        controller->isRightHand = rightHand;

    Hand& hand = m_hands[rightHand];
    if (hand.controller == controller)
        return;
    PutAway(hand.tool);
    // Also forgets the previous tool and a running press. When two controllers trade hands, both
    // hands are emptied and then given the default tools.
    hand = {};
    hand.controller = std::move(controller);
}

void Toolchain::TellToolsOfControllers()
{
    for (const Hand& hand : m_hands)
    {
        if (auto* devices = hand.tool ? hand.tool->GetComponent<DefaultToolDevices>() : nullptr)
            devices->SetControllers(m_devices, GetLeftController(), GetRightController());
    }
}
