/*
 * Looks up the loaded volume's plot for the session's source, and names the sources for the tool's
 * labels.
 */
#include "toolchain/tools/multivariate/multivariateplots.h"

#include "core.h"
#include "projects/voxelproject/voxelproject.h"

#include <array>

namespace MultivariatePlots
{
VoxelProject* GetLoadedVolume(const Core& core) { return BaseProject::ToVoxelProject(core.GetProject()); }

std::shared_ptr<MVD::Visualization> FindCurrent(VoxelProject& volume)
{
    const auto& plots = volume.GetMultivariateDataMap();
    const auto found = plots.find(volume.GetCurrentMultivariateDataSource());
    return found != plots.end() ? found->second : nullptr;
}

std::string GetSourceName(int source, bool onLoad)
{
    // Indexed by source, so the order must be that of MVD's sources. A missing name would be a
    // null pointer, from which no string may be made.
    constexpr std::array<const char*, MVD::k_sourceCount> k_names{"None", "Annotation", "Mask Statistics",
                                                                  "Mask Annotation"};
    if (source < 0 || source >= MVD::k_sourceCount)
        return "";
    return onLoad && source == MVD::AnnotatedMasks ? "Masks Annotations" : k_names[source];
}
} // namespace MultivariatePlots
