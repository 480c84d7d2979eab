#pragma once

#include <boost/filesystem/path.hpp>

namespace ProjectIO
{
/// True if the project whose voxels are `projectFile` is what a conversion left when it was stopped before its end,
/// and no process has it open. Such a project cannot be opened, only converted again. Never throws.
bool IsAbandonedConversion(const boost::filesystem::path& projectFile);
} // namespace ProjectIO
