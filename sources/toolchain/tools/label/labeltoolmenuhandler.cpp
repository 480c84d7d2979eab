/*
 * Builds the label tool's menu around one hold button, whose action erases every label of the
 * current project. GUI presses, GUI actions and the update are all passed to the same `m_holds`,
 * so a hold is started, released and advanced through one object.
 */
#include "toolchain/tools/label/labeltoolmenuhandler.h"

#include "core.h"
#include "foundation/labelmanager/labelmanager.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "zrframework/zrgui/zrguiactor.h"

namespace
{
constexpr float k_clearSeconds = 2;

const bool k_registered = ToolchainRegistry::Register<LabelToolMenuHandler>("LabelToolMenuHandler");
} // namespace

LabelToolMenuHandler::LabelToolMenuHandler(Tool* tool)
    : ToolMenuHandler(tool),
      m_holds({{.action = "clear_labels",
                .progress = "clear_labels_countdown",
                .seconds = [] { return k_clearSeconds; },
                .run =
                    [this](int) {
                        // Looked up when the action runs, not captured at construction, because
                        // the current project can change during the menu's life. With no project
                        // open it returns false and erases nothing.
                        VoxelProject* project = GetCore().GetCurrentProject();
                        if (!project)
                            return false;
                        project->GetLabelManager()->EraseAllLabels();
                        return true;
                    },
                .pulse = false}})
{
}

std::unique_ptr<GUIActor> LabelToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout("LabelToolMenu.xml");
    return root;
}

void LabelToolMenuHandler::OnMenuEvent(const ZR::BasicEvents::GUIAction& event)
{
    m_holds.Release(m_menu, event.action);
}

void LabelToolMenuHandler::OnMenuPress(const ZR::BasicEvents::GUIPress& event)
{
    m_holds.Press(event.action, event.argument, event.pointer);
}

void LabelToolMenuHandler::Update(float seconds) { m_holds.Update(m_menu, seconds, *m_tool); }
