/*
 * Offers the traces as a list of colours and keeps its tick in line with the scene, which holds
 * the choice. A pick goes through OnMenuEvent to the scene's SetColorIndex, which calls
 * SelectColor here in turn, so changes made elsewhere, such as switching to the eraser, reach an
 * open menu by the same path.
 */
#include "toolchain/tools/pointtracer/pointtracertoolmenuhandler.h"

#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "toolchain/tools/pointtracer/pointtracertoolscene.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiradiobutton.h"

namespace
{
constexpr const char* k_layout = "PointTracerToolMenu.xml";
constexpr const char* k_colorList = "tracer_color_radio_button";

const bool k_registered = ToolchainRegistry::Register<PointTracerToolMenuHandler>("PointTracerToolMenuHandler");
} // namespace

std::unique_ptr<GUIActor> PointTracerToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    if (!root)
        return root;
    const auto* scene = m_tool->GetComponent<PointTracerToolScene>();
    // A menu opened later needs no earlier SelectColor call, because the scene's present index is
    // read here.
    FillColorList(*m_menu, k_colorList, scene ? scene->GetColorIndex() : 0);
    return root;
}

void PointTracerToolMenuHandler::SelectColor(int color)
{
    // An index outside the list, as the eraser's, unticks every item.
    if (auto* list = m_menu ? m_menu->FindActor<RadioButton>(k_colorList) : nullptr)
        list->SelectCheckBox(color);
}

void PointTracerToolMenuHandler::OnMenuEvent(const ZR::BasicEvents::GUIAction& event)
{
    auto* scene = m_tool->GetComponent<PointTracerToolScene>();
    if (event.action != "select_tracer_color" || !scene)
        return;
    // The eraser's index, 7, is refused along with anything above it, so a pick from this list
    // cannot start erasing.
    if (const std::optional color = ParseIndex(event.argument); color && *color < PointTracerToolScene::k_eraser)
        scene->SetColorIndex(*color);
}
