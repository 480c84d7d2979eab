/*
 * Fills the mesh review tool's menu from the current settings and carries its events back to them.
 * Marker colour and laser mode live in the tool's scene and logic components, colouring by label
 * lives in the configuration, and the menu keeps no copy of its own. BeginReview leads from the
 * volume menu into a review: it closes what lies above that menu, loads the stored markers,
 * switches the mesh set to review mode and opens the review list.
 */
#include "toolchain/tools/meshreview/meshreviewtoolmenuhandler.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/meshset/meshreviewpointmanager.h"
#include "foundation/meshset/meshset.h"
#include "hud/hud.h"
#include "menustates/menustatemachine.h"
#include "menustates/meshreviewmenustate.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "toolchain/tools/meshreview/meshreviewtoollogic.h"
#include "toolchain/tools/meshreview/meshreviewtoolscene.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrlog.h"

#include <exception>

using ZR::BasicEvents::GUIAction;

namespace
{
constexpr const char* k_layout = "MeshReviewToolMenu.xml";
constexpr const char* k_colorList = "mesh_review_color_radio_button";
constexpr const char* k_colorByLabel = "colorMeshesByLabel";
/// Root, main menu, viewer and the volume action menu, over which the review list lies.
constexpr size_t k_volumeMenuDepth = 4;
constexpr const char* k_damagedReview = "The stored review could not be read.";
constexpr int k_messageMilliseconds = 3000;

const bool k_registered = ToolchainRegistry::Register<MeshReviewToolMenuHandler>("MeshReviewToolMenuHandler");
} // namespace

MeshReviewToolScene* MeshReviewToolMenuHandler::GetScene() const { return m_tool->GetComponent<MeshReviewToolScene>(); }

MeshReviewToolLogic* MeshReviewToolMenuHandler::GetLogic() const { return m_tool->GetComponent<MeshReviewToolLogic>(); }

std::unique_ptr<GUIActor> MeshReviewToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    if (!root)
        return root;
    // A tool without a scene component shows colour 0 as chosen, and one without logic shows the
    // laser as off.
    FillColorListWithEraser(*m_menu, k_colorList, GetScene() ? GetScene()->GetColorIndex() : 0);
    SetChecked(*m_menu, "color_all_supervoxels", ConfigManager::GetBoolVariable(k_colorByLabel));
    SetChecked(*m_menu, "laser_mode", GetLogic() && GetLogic()->IsLaserMode());
    return root;
}

void MeshReviewToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    if (!GetCore().GetCurrentProject())
        return;
    if (event.action == "begin_mesh_review")
        BeginReview();
    else if (event.action == "select_review_color")
    {
        const std::optional color = ParseIndex(event.argument);
        // The eraser's 7 is the highest index taken: an argument of 7 picks the eraser, 8 is
        // ignored, and so is text that gives no index.
        if (color && *color <= MeshReviewToolScene::k_eraser && GetScene())
            GetScene()->SetColorIndex(*color);
    }
    else if (event.action == "laser_mode" && GetLogic())
        GetLogic()->SetLaserMode(event.checked);
    else if (event.action == "color_all_supervoxels")
    {
        // Saved at once, so the choice does not depend on a later save.
        ConfigManager::SetBoolVariable(k_colorByLabel, event.checked);
        ConfigManager::SaveConfig();
    }
}

bool MeshReviewToolMenuHandler::BeginReview()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    MenuStateMachine& machine = *GetCore().GetMenuStateMachine();
    // Has to run before IsAtVolumeMenu is asked below, since a menu still open on top would hide
    // the volume menu. From a depth of 6 it pops two states.
    while (machine.GetDepth() > k_volumeMenuDepth)
        machine.PopState();
    // The test below reads the stored review last, so the storage is touched, and a message about
    // it shown, only when the other conditions hold.
    const std::shared_ptr<MeshSet> set = project ? project->GetMeshSetPtr() : nullptr;
    // Meshes still on their way would be missing from the list.
    if (!set || !machine.IsAtVolumeMenu() || !set->GetMeshes().empty() || !LoadStoredReview(*project))
        return false;
    // Set only once the stored review is loaded. From here on the tool's logic finds a review and
    // gives up its hint for the cursor.
    set->SetReviewMode(true);
    machine.PushState<MeshReviewMenuState>();
    return true;
}

/// A review stored damaged is left as it is, and none begins.
bool MeshReviewToolMenuHandler::LoadStoredReview(VoxelProject& project) const
{
    try
    {
        project.GetMeshReviewPointManager()->LoadFromDB(&project);
        return true;
    }
    catch (const std::exception& error)
    {
        // The log gets the exception's text, the user a fixed message. Returning false keeps
        // BeginReview from entering review mode.
        QZERROR("The stored mesh review could not be read: %s", error.what());
        GetCore().GetHUD()->ShowMessage(k_damagedReview, k_messageMilliseconds);
        return false;
    }
}
