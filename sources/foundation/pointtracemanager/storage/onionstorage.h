#pragma once

#include "foundation/records/onionpointseries.h"
#include "platform/fs.h"
#include "projectfileio/coordinateframe.h"
#include "projectfileio/dbaccessor.h"

#include <map>

/// The onion series of a database's current experiment, and their CSV files. Positions are given and returned in
/// physical units. A false result has been logged, and has changed nothing.
namespace OnionStorage
{
using SeriesMap = std::map<int, Records::OnionPointSeries>;

/// Moves the records of an older project to their present keys first. Throws if a record or a key is damaged.
SeriesMap Load(ProjectIO::DBAccessor& db);
bool Save(ProjectIO::DBAccessor& db, int id, Records::OnionPointSeries series);
void Delete(ProjectIO::DBAccessor& db, int id);

bool ExportCSV(const SeriesMap& series, const fs::path& path, const ProjectIO::CoordinateFrame& frame);
/// Replaces all stored series.
bool ImportCSV(ProjectIO::DBAccessor& db, const fs::path& path, const ProjectIO::CoordinateFrame& frame);
} // namespace OnionStorage
