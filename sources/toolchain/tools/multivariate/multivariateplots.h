#pragma once

#include "foundation/multivariateplot/mvdvisualization.h"

#include <memory>
#include <string>

class Core;
class VoxelProject;

/// What both components of the multivariate data tool ask of the project's plots.
namespace MultivariatePlots
{
/// The loaded project's volume, or null.
VoxelProject* GetLoadedVolume(const Core& core);
/// The plot of the session's source, or null if the project has none.
std::shared_ptr<MVD::Visualization> FindCurrent(VoxelProject& volume);
/// The label of a source, as a switch to it shows it, or as a menu just loaded does; empty for an unknown one.
std::string GetSourceName(int source, bool onLoad);
} // namespace MultivariatePlots
