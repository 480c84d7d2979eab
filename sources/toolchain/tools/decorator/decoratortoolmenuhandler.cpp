/*
 * Builds the decorator's menu and carries its choices to the tool. LoadMenu fills the colour and
 * mode lists from the values in force, and OnMenuEvent sends mode changes to DecoratorToolLogic,
 * colours to DecoratorToolScene and clearing to the project's decorations. In the other direction,
 * the logic calls SyncRadioButtons after a mode change so that the lists follow it. m_colorIndex
 * remembers the chosen colour between loads of the menu.
 */
#include "toolchain/tools/decorator/decoratortoolmenuhandler.h"

#include "core.h"
#include "foundation/decoratortoolmanager/decoratortoolmanager.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "toolchain/tools/decorator/decoratortoollogic.h"
#include "toolchain/tools/decorator/decoratortoolscene.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiradiobutton.h"

namespace
{
constexpr const char* k_layout = "DecoratorToolMenu.xml";
constexpr const char* k_colorList = "decorator_color_radio_button";
constexpr const char* k_modeList = "decorator_mode_radio_button";
// Must match the number of colours in the scene, which ignores an index beyond its own table.
constexpr int k_colorCount = 7;
// The values are positions in the mode list, so they must keep the order of the "ARROW" and "BOX"
// labels.
enum Mode
{
    ArrowMode,
    BoxMode,
};

const bool k_registered = ToolchainRegistry::Register<DecoratorToolMenuHandler>("DecoratorToolMenuHandler");

// Accepts a null menu, so the callers can run while no menu is loaded.
RadioButton* FindList(GUIActor* menu, const char* name) { return menu ? menu->FindActor<RadioButton>(name) : nullptr; }
} // namespace

std::unique_ptr<GUIActor> DecoratorToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    if (!root)
        return root;
    FillColorList(*m_menu, k_colorList, m_colorIndex);
    const auto* logic = m_tool->GetComponent<DecoratorToolLogic>();
    if (RadioButton* modes = FindList(m_menu, k_modeList))
        modes->FillCheckBoxList({1, 2}, logic && logic->GetBoxMode() ? BoxMode : ArrowMode, {"ARROW", "BOX"},
                                GUILoader::GetInstance().GetColorVariable("AccentSolid"));
    return root;
}

void DecoratorToolMenuHandler::SelectColor(int color)
{
    // Stored even when there is no list to update, so that the next LoadMenu starts from this
    // colour.
    m_colorIndex = color;
    if (RadioButton* colors = FindList(m_menu, k_colorList))
        colors->SelectCheckBox(color);
}

void DecoratorToolMenuHandler::SyncRadioButtons(DecoratorState state)
{
    if (const auto* scene = m_tool->GetComponent<DecoratorToolScene>())
        SelectColor(scene->GetColorIndex());
    if (RadioButton* modes = FindList(m_menu, k_modeList))
        modes->SelectCheckBox(DecoratorStates::IsBoxMode(state) && !DecoratorStates::IsSelecting(state) ? BoxMode
                                                                                                        : ArrowMode);
}

void DecoratorToolMenuHandler::OnMenuEvent(const ZR::BasicEvents::GUIAction& event)
{
    auto* logic = m_tool->GetComponent<DecoratorToolLogic>();
    auto* scene = m_tool->GetComponent<DecoratorToolScene>();
    const VoxelProject* project = GetCore().GetCurrentProject();
    DecoratorToolManager* decorations = project ? project->GetDecoratorToolManager() : nullptr;
    const std::string& name = event.action;
    if (name == "select_decorator_mode")
    {
        // An argument that gives no index is ignored; 0 means arrows and anything above it boxes.
        if (const std::optional mode = ParseIndex(event.argument); mode && logic)
            logic->SetBoxMode(*mode > ArrowMode);
    }
    else if (name == "select_decorator_color")
    {
        const std::optional color = ParseIndex(event.argument);
        // The colour already chosen is skipped, and so is an index of 7 or more, so m_colorIndex
        // is not moved to a colour the scene would refuse.
        if (color && *color < k_colorCount && *color != m_colorIndex && scene)
        {
            scene->SetColorIndex(*color);
            m_colorIndex = *color;
        }
    }
    else if (name == "arrows_clear" && decorations)
        decorations->ClearArrows();
    else if (name == "boxes_clear" && decorations)
        decorations->ClearBoxes();
    else if (name == "wrist_selection_action" && logic)
    {
        // Reset touches neither the preview nor this menu, so both are put right here: the preview
        // stops and the list goes back to arrows.
        logic->Reset();
        if (scene)
            scene->StopPreview();
        if (RadioButton* modes = FindList(m_menu, k_modeList))
            modes->SelectCheckBox(ArrowMode);
    }
}
