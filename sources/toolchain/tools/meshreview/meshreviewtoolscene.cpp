/*
 * Holds the index of the marker colour that the logic and the menu read, and writes two lines on
 * the controller's screen. Both texts are built anew in each Update, so a colour set from the menu
 * shows up with the next frame without any notice being sent.
 */
#include "toolchain/tools/meshreview/meshreviewtoolscene.h"

#include "core.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "zrframework/zrstrings.h"

namespace
{
constexpr const char* k_style = "Small";
constexpr glm::vec2 k_actionLine(10, 20), k_colorLine(10, 60);
constexpr const char* k_action = "Count";

const bool k_registered = ToolchainRegistry::Register<MeshReviewToolScene>("MeshReviewToolScene");
} // namespace

void MeshReviewToolScene::Init(const pugi::xml_node& component)
{
    ScreenToolScene::Init(component);
    // Starts the tool on the first marker colour, not on the eraser.
    m_colorIndex = 0;
}

void MeshReviewToolScene::Update(float)
{
    if (!GetCore().GetCurrentProject())
        return;
    // The eraser's line goes by the value stored, the colour's name by the index within the eight.
    const std::string color =
        m_colorIndex == k_eraser
            ? "<c#aa2222ff>ERASER MODE</c>"
            : ZR::Format("Color: <c#a0a010ff>%s</c>", CountingPointManager::GetColorNameByID(GetColorIndex()).c_str());
    const ControllerScreen::Text texts[] = {{ZR::Format("Action: <c#a0a010ff>%s</c>", k_action), k_style, k_actionLine},
                                            {color, k_style, k_colorLine}};
    m_screen.Render(texts);
}
