#pragma once

#include "foundation/records/trace.h"
#include "platform/fs.h"
#include "projectfileio/coordinateframe.h"
#include "projectfileio/dbaccessor.h"

#include <vector>

/// The point traces of a database's current experiment, and their files. Positions are given and returned in physical
/// units. Traces not named after one of the seven colours are passed over. A false result has been logged, and has
/// changed nothing.
namespace TraceStorage
{
/// Always the seven, in the order of `PointSeries`.
using Traces = std::vector<Records::Trace>;

Traces CreateEmpty();

/// `traces`, with the stored ones in place of theirs. Moves the records of an older project to their present keys
/// first. Throws if a record is damaged.
Traces Load(ProjectIO::DBAccessor& db, Traces traces = CreateEmpty());
bool Save(ProjectIO::DBAccessor& db, Records::Trace trace);
int CountStoredPoints(const ProjectIO::DBAccessor& db);

bool ExportCSV(const Traces& traces, const fs::path& path, const ProjectIO::CoordinateFrame& frame);
bool ExportJSON(const Traces& traces, const fs::path& path, const ProjectIO::CoordinateFrame& frame);
/// These replace all stored traces.
bool ImportCSV(ProjectIO::DBAccessor& db, const fs::path& path, const ProjectIO::CoordinateFrame& frame);
bool ImportJSON(ProjectIO::DBAccessor& db, const fs::path& path, const ProjectIO::CoordinateFrame& frame);
} // namespace TraceStorage
