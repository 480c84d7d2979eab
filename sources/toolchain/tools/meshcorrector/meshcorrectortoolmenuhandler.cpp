/*
 * Connects the mesh corrector's menu to its logic component: a project reset calls ResetTool, the
 * wrist selection action calls CancelForProjectSwitch, and other menu actions are logged and
 * dropped. The logic is looked up at each call, and a tool without one ignores both requests.
 */
#include "toolchain/tools/meshcorrector/meshcorrectortoolmenuhandler.h"

#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/meshcorrector/meshcorrectortoollogic.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrlog.h"

namespace
{
// Initialising this constant is what registers the class under the quoted name.
const bool k_registered = ToolchainRegistry::Register<MeshCorrectorToolMenuHandler>("MeshCorrectorToolMenuHandler");
}

void MeshCorrectorToolMenuHandler::ResetForProject()
{
    if (auto* logic = m_tool->GetComponent<MeshCorrectorToolLogic>())
        logic->ResetTool();
}

std::unique_ptr<GUIActor> MeshCorrectorToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout("MeshCorrectorToolMenu.xml");
    return root;
}

void MeshCorrectorToolMenuHandler::OnMenuEvent(const ZR::BasicEvents::GUIAction& event)
{
    if (event.action != "wrist_selection_action")
    {
        Print(LogInfo, "Unexpected event %s", event.action.c_str());
        return;
    }
    if (auto* logic = m_tool->GetComponent<MeshCorrectorToolLogic>())
        logic->CancelForProjectSwitch();
}
