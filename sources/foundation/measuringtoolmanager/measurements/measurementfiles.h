#pragma once

#include "foundation/measuringtoolmanager/measurements/measurementstore.h"
#include "platform/fs.h"
#include "projectfileio/coordinateframe.h"

/// Measurements as files (docs/annotations.md). Failures are logged, and a failed import changes nothing.
namespace Measurements
{
bool WriteCSV(const fs::path& path, const ProjectIO::CoordinateFrame& frame, const std::vector<Length>& lengths);
/// Lengths and angles are measured in the file's frame.
bool WriteJSON(const fs::path& path, const ProjectIO::CoordinateFrame& frame, const std::vector<Length>& lengths,
               const std::vector<Angle>& angles);

/// Replaces the stored lengths, and leaves the angles. The file is taken to be centred and physical.
bool ImportCSV(const ProjectIO::DBAccessor& db, const fs::path& path);
/// Replaces both.
bool ImportJSON(const ProjectIO::DBAccessor& db, const fs::path& path, const ProjectIO::CoordinateFrame& frame);
} // namespace Measurements
