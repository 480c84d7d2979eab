#pragma once

#include "foundation/records/colorpoint.h"
#include "projectfileio/dbaccessor.h"

#include <map>
#include <span>
#include <vector>

/// The counting points of the current experiment, one record each. Every change is one atomic write.
namespace Counts
{
using Points = std::vector<Records::ColorPoint>;

/// Migrates older records first. In key order, with physical positions. Throws for a damaged record.
Points LoadPoints(ProjectIO::DBAccessor& db);
/// An id above those of `points` and of all that were handed out before; -1 if there never was one.
int LoadNextID(const ProjectIO::DBAccessor& db, const Points& points);

/// Takes physical positions.
bool StorePoints(ProjectIO::DBAccessor& db, std::span<const Records::ColorPoint> points, int nextID);
bool DeletePoint(ProjectIO::DBAccessor& db, int id);
bool DeleteAllPoints(ProjectIO::DBAccessor& db);

/// Imports. They take positions in voxels, number the points themselves, and drop the stored proofreading session,
/// which no longer describes them.
bool ReplacePoints(ProjectIO::DBAccessor& db, const Points& points);
bool AppendPoints(ProjectIO::DBAccessor& db, const Points& points);

/// Points by series id. The seven series are always there.
std::map<int, int> CountBySeries(const Points& points);
} // namespace Counts
