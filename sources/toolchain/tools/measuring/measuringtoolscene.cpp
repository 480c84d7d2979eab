/*
 * Renders the controller's screen at each update from the values last set by the tool's logic and
 * menu. One of three texts is chosen: a request to load a project, the angle, or the local and
 * total distances. The setters only store, so a change shows at the next update.
 */
#include "toolchain/tools/measuring/measuringtoolscene.h"

#include "core.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "zrframework/zrstrings.h"

namespace
{
constexpr glm::vec2 k_modeLine(10, 20), k_noProjectLine(10, 30), k_firstValue(10, 45), k_secondValue(10, 65);
// Rounds to two decimals: the name "Local" with 3.14159 shows as "Local: 3.14", with the number in
// its own colour.
constexpr const char* k_value = "%s: <c#a0a010ff>%1.2f</c>";

const bool k_registered = ToolchainRegistry::Register<MeasuringToolScene>("MeasuringToolScene");
} // namespace

void MeasuringToolScene::Init(const pugi::xml_node& component)
{
    ScreenToolScene::Init(component);
    m_angleMode = 0;
}

void MeasuringToolScene::Update(float)
{
    // Tested first, so values left from a closed project are not shown.
    if (!GetCore().GetCurrentProject())
    {
        const ControllerScreen::Text noProject[] = {
            {"<c#ff0000ff>Load Project</c>", ControllerScreen::k_lineStyle, k_noProjectLine}};
        return m_screen.Render(noProject, true);
    }
    if (m_angleMode)
    {
        const ControllerScreen::Text angle[] = {
            {"<c#00ff00ff>Angle Mode</c>", ControllerScreen::k_lineStyle, k_modeLine},
            {ZR::Format(k_value, "Angle", m_angle), ControllerScreen::k_lineStyle, k_firstValue}};
        return m_screen.Render(angle, true);
    }
    const ControllerScreen::Text distance[] = {
        {"<c#00ff00ff>Distance Mode</c>", ControllerScreen::k_lineStyle, k_modeLine},
        {ZR::Format(k_value, "Local", m_localDistance), ControllerScreen::k_lineStyle, k_firstValue},
        {ZR::Format(k_value, "Total", m_totalDistance), ControllerScreen::k_lineStyle, k_secondValue}};
    m_screen.Render(distance, true);
}
