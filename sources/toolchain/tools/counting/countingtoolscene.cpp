/*
 * Writes the text on the controller's screen on each update: a notice while the eraser is chosen,
 * otherwise the colour's name and the number of points that have it. The colour held here decides
 * which.
 */
#include "toolchain/tools/counting/countingtoolscene.h"

#include "core.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/counting/rules/countingrules.h"
#include "zrframework/zrstrings.h"

#include <utility>

namespace
{
constexpr glm::vec2 k_firstLine(10, 30), k_secondLine(10, 60);

const bool k_registered = ToolchainRegistry::Register<CountingToolScene>("CountingToolScene");
} // namespace

int CountingToolScene::SetColor(int color)
{
    // One step is remembered. From colour 0, setting 3 and then 7 leaves 3 to restore; setting 7
    // once more leaves 7, so RestoreColor then changes nothing.
    m_previousColor = std::exchange(m_color, color);
    return m_previousColor;
}

void CountingToolScene::Update(float)
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    const CountingPointManager* points = project ? project->GetCountingPointManager() : nullptr;
    if (!points)
        return;

    if (m_color == CountingRules::k_eraser)
    {
        const ControllerScreen::Text eraser[] = {
            {"<c#aa2222ff>ERASER MODE</c>", ControllerScreen::k_lineStyle, k_firstLine}};
        return m_screen.Render(eraser);
    }
    const std::map<int, int> counts = points->GetCountMap();
    // A colour that is missing from the map is shown with a count of 0.
    const auto count = counts.find(m_color);
    const ControllerScreen::Text texts[] = {
        {ZR::Format("<c#a0a010ff>Color:</c> %s", CountingPointManager::GetColorNameByID(m_color).c_str()),
         ControllerScreen::k_lineStyle, k_firstLine},
        {ZR::Format("<c#a0a010ff>Count:</c> %d", count != counts.end() ? count->second : 0),
         ControllerScreen::k_lineStyle, k_secondLine}};
    m_screen.Render(texts);
}
