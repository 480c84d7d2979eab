#pragma once

#include "toolchain/tool.h"
#include "toolchain/toolchaincontrols.h"
#include "toolchain/toolfactory/toolfactory.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ControllerConstants;
class GUIActor;
class UsageReporter;

namespace ZR
{
class Camera;
class SceneRenderer;
} // namespace ZR

/// Gives each hand its tool, routes the controllers' buttons into it, updates and draws it, and shares the hands with a
/// session. Frame thread only.
///
/// Tools are chosen through `MenuStateMachine::SelectTool`, so that the tool bar and the tool menu follow.
class Toolchain : public ZR::VR::IControllerListener,
                  public ToolchainControls,
                  public std::enable_shared_from_this<Toolchain>
{
public:
    explicit Toolchain(Core* core);
    ~Toolchain() override;

    /// Reads "Toolchain.xml" and "ControllerConstants.xml".
    void Init();
    /// Also adds the frame to the usage log's time of the pair of tools held.
    void Update(float seconds);
    /// Not owned; null for no usage log.
    void SetUsageReporter(UsageReporter* reporter) { m_usageReporter = reporter; }
    /// The tools of this user and of the others, for one view.
    void Draw(ZR::Camera* camera);

    ToolFactory& GetToolFactory() { return m_toolFactory; }

    /// Nothing happens for no tool, or for a hand without a controller.
    void SetRightTool(ToolPtr tool) { SetTool(true, std::move(tool)); }
    void SetLeftTool(ToolPtr tool) { SetTool(false, std::move(tool)); }
    void SetTool(bool rightHand, ToolPtr tool);
    void SelectDefaultTools() override;

    /// Null, or empty, for a hand that holds nothing.
    const ToolPtr& GetHeldTool(bool rightHand) const { return m_hands[rightHand].tool; }
    ToolPtr GetDeviceEntry(const ControllerPtr& controller) const;
    const std::string& GetRightToolName() const override { return GetToolName(true); }
    const std::string& GetLeftToolName() const override { return GetToolName(false); }
    const std::string& GetToolName(bool rightHand) const;

    const ControllerPtr& GetRightController() const { return m_hands[true].controller; }
    const ControllerPtr& GetLeftController() const { return m_hands[false].controller; }
    /// Where the wristwatch is worn; nothing if that hand has no controller.
    std::optional<glm::mat4> GetWristTransform() const;
    /// Puts the wristwatch, and the flip menu with it, on that wrist. Every frame.
    void UpdateWristWidgets();

    void UpdateDisabledTools();
    /// Display names.
    const std::vector<std::string>& GetDisabledTools() const { return m_disabledTools; }
    void InvalidateToolScenes() override;
    /// Only for a toolchain that a `std::shared_ptr` owns.
    std::unique_ptr<ToolMenuSet> MakeMenus(MenuStateMachine& machine) override;

    /// A blank radial menu; null if its layout is missing.
    std::unique_ptr<GUIActor> CreateRadialMenu() const;

    void OnPress(ControllerPtr controller, ControllerPtr other, Controller::Button button) override;
    void OnUnpress(ControllerPtr controller, ControllerPtr other, Controller::Button button) override;
    void OnTouch(ControllerPtr controller, ControllerPtr other, Controller::Button button) override;
    void OnUntouch(ControllerPtr controller, ControllerPtr other, Controller::Button button) override;
    void OnControllersChanged(std::vector<ControllerPtr>& controllers, ControllerPtr left,
                              ControllerPtr right) override;

private:
    struct Hand
    {
        ControllerPtr controller;
        ToolPtr tool;
        ToolPtr previousTool;
        std::optional<float> switchHeldSeconds; ///< While the button that switches tools is down.
    };

    using InputHandler = bool (ToolComponent::*)(const ControllerPtr&, const ControllerPtr&, Controller::Button);

    void Route(InputHandler handler, const ControllerPtr& controller, const ControllerPtr& other,
               Controller::Button button);
    bool IsSwitchButton(Controller::Button button) const;
    void SetController(bool rightHand, ControllerPtr controller);
    void SelectDefaultTool(bool rightHand);
    void TellToolsOfControllers();

    void ShareToolNames();
    void ShareHands();
    void LogToolTime(float seconds);
    void DrawTool(Tool& tool, const ZR::Camera& camera);
    void DrawRemoteTools(const ZR::Camera& camera);

    Core* m_core;
    UsageReporter* m_usageReporter = nullptr;
    std::unique_ptr<GUIActor> m_radialMenuTemplate;
    ToolFactory m_toolFactory;
    std::array<Hand, 2> m_hands; ///< Left, right.
    std::vector<ControllerPtr> m_devices;
    ControllerPtr m_remoteController; ///< Posed at each of the other users' hands in turn.
    std::vector<std::string> m_disabledTools;
    std::unique_ptr<ZR::SceneRenderer> m_sceneRenderer;
    std::unique_ptr<ControllerConstants> m_controllerConstants;
};
