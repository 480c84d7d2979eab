/*
 * Fills the menu from the current project's drawing and writes choices back to it, for the hand
 * that holds the tool. `LoadMenu` sets up both lists, `OnMenuEvent` turns a choice into a colour
 * or a brush, and `Update` follows changes made elsewhere. The drawing is looked up anew each
 * time, so a switch of project is followed and having none is tolerated. The brush is compared
 * with the one last shown, while the colour waits for a refresh flag.
 */
#include "toolchain/tools/drawing/drawingtoolmenuhandler.h"

#include "core.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "toolchain/tools/drawing/rules/strokerules.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiradiobutton.h"

namespace
{
constexpr const char* k_layout = "DrawingToolMenu.xml";
constexpr const char* k_colorList = "count_color_radio_button";
constexpr const char* k_brushList = "brush_radio_button";
constexpr glm::vec4 k_choiceColor(0.298f, 0.616f, 0.741f, 1.0f);

// Nothing reads the flag: its initialiser is there to register the class under this name during
// static initialisation.
const bool k_registered = ToolchainRegistry::Register<DrawingToolMenuHandler>("DrawingToolMenuHandler");

DrawingManager* GetCurrentDrawing(const Core& core)
{
    const VoxelProject* project = core.GetCurrentProject();
    return project ? project->GetDrawingManager() : nullptr;
}

void Select(GUIActor* menu, const char* list, int index)
{
    if (auto* found = menu ? menu->FindActor<RadioButton>(list) : nullptr)
        found->SelectCheckBox(index);
}
} // namespace

std::unique_ptr<GUIActor> DrawingToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    if (!root)
        return root;
    const DrawingManager* drawing = GetCurrentDrawing(GetCore());
    const bool right = m_tool->IsRightHand();
    // `m_menu` is used from here on, so `LoadLayout` has to have set it. Without a drawing both
    // lists start at item 0.
    FillColorList(*m_menu, k_colorList, drawing ? drawing->GetColorIndex(right) : 0);
    m_shownBrush = drawing ? int(drawing->GetBrushType(right)) : 0;
    if (auto* brushes = m_menu->FindActor<RadioButton>(k_brushList))
        brushes->FillCheckBoxList({1, 2}, m_shownBrush, {"Plane", "Cube"}, k_choiceColor);
    return root;
}

void DrawingToolMenuHandler::OnMenuEvent(const ZR::BasicEvents::GUIAction& event)
{
    DrawingManager* drawing = GetCurrentDrawing(GetCore());
    const std::optional value = ParseIndex(event.argument);
    if (!drawing || !value)
        return;
    const bool right = m_tool->IsRightHand();
    // The last index let through is 6; 7, the eraser's place in the palette, is turned away.
    if (event.action == "select_count_color" && *value < StrokeRules::k_strokeColorCount)
    {
        drawing->SetColorIndex(*value, right);
        drawing->SetSavedColorIndex(*value, right);
        // A choice in the right hand's menu gives {false, true}, which asks the left hand's to
        // refresh.
        drawing->SetMenuRefreshFlags({!right, right});
    }
    else if (event.action == "select_brush_type" && *value <= int(Records::BrushType::Cube))
    {
        drawing->SetBrushType(Records::BrushType(*value), right);
        // Noted here so that the next `Update` sees no difference and leaves the list alone.
        m_shownBrush = *value;
    }
}

/// The first flag asks the right hand's menu to show the saved colour, the second the left's.
void DrawingToolMenuHandler::Update(float)
{
    const DrawingManager* drawing = GetCurrentDrawing(GetCore());
    if (!drawing)
        return;
    const bool right = m_tool->IsRightHand();
    if (const int brush = int(drawing->GetBrushType(right)); brush != m_shownBrush)
    {
        m_shownBrush = brush;
        Select(m_menu, k_brushList, brush);
    }
    const auto [forRight, forLeft] = drawing->GetMenuRefreshFlags();
    if ((forRight && right) || (forLeft && !right))
        Select(m_menu, k_colorList, drawing->GetSavedColorIndex(right));
}
