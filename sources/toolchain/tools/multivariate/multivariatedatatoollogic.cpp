/*
 * Keeps the top item of the radial menu in step with the scatter plot of the current source. Init
 * puts in a placeholder that does nothing; each touchpad press then replaces it through
 * RefreshPlotItem, before the radial menu gets the press.
 */
#include "toolchain/tools/multivariate/multivariatedatatoollogic.h"

#include "core.h"
#include "foundation/multivariatedata/mvdcolumn.h"
#include "foundation/multivariateplot/mvdvisualization.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/multivariate/multivariateplots.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <algorithm>

namespace
{
using Radial = RadialMenuComponent;

const bool k_registered = ToolchainRegistry::Register<MultivariateDataToolLogic>("MultivariateDataToolLogic");

// One column with a value is enough; a plot without columns holds none.
bool HoldsAValue(const MVD::Visualization& plot)
{
    return std::ranges::any_of(plot.GetData().GetColumns(), [](const auto& column) { return column->GetValueCount(); });
}
} // namespace

MultivariateDataToolLogic::~MultivariateDataToolLogic() = default;

void MultivariateDataToolLogic::Init(const pugi::xml_node&)
{
    ZR::TextureManager& textures = *ZR::TextureManager::GetInstance();
    m_showIcon = textures.GetTexture("show.pvr", true);
    m_hideIcon = textures.GetTexture("hide.pvr", true);
    if (Radial* radial = m_tool->GetComponent<Radial>())
        radial->SetItem(Radial::Up, m_hideIcon, "Hide Scatter Plot", [] {});
}

bool MultivariateDataToolLogic::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button == Controller::Touchpad)
        RefreshPlotItem();
    return false;
}

void MultivariateDataToolLogic::RefreshPlotItem()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!project || !radial)
        return;
    const std::shared_ptr<MVD::Visualization> plot = MultivariatePlots::FindCurrent(*project);
    // Without a plot the item is cleared, so that no action for an earlier plot stays behind.
    if (!plot)
        return radial->SetItem(Radial::Up, nullptr, "", {});
    const bool shown = plot->IsEnabled();
    // The action shares ownership of the plot, which therefore lives at least until the item is
    // replaced. It applies the opposite of the state seen at the press, in agreement with the
    // label.
    radial->SetItem(Radial::Up, shown ? m_hideIcon : m_showIcon, shown ? "Hide Scatter Plot" : "Show Scatter Plot",
                    [plot, shown] { plot->SetEnabled(!shown); });
}

bool MultivariateDataToolLogic::IsDisabled() const
{
    const VoxelProject* volume = MultivariatePlots::GetLoadedVolume(GetCore());
    if (!volume)
        return true;
    // The cast is there to reach the map from a const method; the map is only read, and entries
    // without a plot are skipped.
    return std::ranges::none_of(const_cast<VoxelProject*>(volume)->GetMultivariateDataMap(),
                                [](const auto& entry) { return entry.second && HoldsAValue(*entry.second); });
}
