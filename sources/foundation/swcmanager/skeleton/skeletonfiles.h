#pragma once

#include "foundation/swcmanager/skeleton/skeletongraph.h"
#include "projectfileio/coordinateframe.h"
#include "projectfileio/dbaccessor.h"

#include <boost/filesystem/path.hpp>
#include <glm/glm.hpp>

#include <string>
#include <vector>

/// The skeleton's files. The writers take a skeleton in memory and return false, with the reason logged, when a file
/// cannot be written; a file per component is named after `path` less its extension. The importers read files straight
/// into the project's database, replacing the stored skeleton, which memory takes up at its next load; they change
/// nothing when a file cannot be read, and a malformed SWC file throws.
namespace SkeletonFiles
{
/// One SWC file per component, numbered in five digits. No skeleton is a first file of the header alone.
bool WriteSWC(const SkeletonGraph& skeleton, const boost::filesystem::path& path,
              const ProjectIO::CoordinateFrame& frame, const std::string& projectName);
bool WriteHOC(const SkeletonGraph& skeleton, const boost::filesystem::path& path,
              const ProjectIO::CoordinateFrame& frame, const std::string& projectName);
/// One table per component; the second and later ones are numbered in brackets. No skeleton is a table of its header.
bool WriteComponentTables(const SkeletonGraph& skeleton, const boost::filesystem::path& path,
                          const ProjectIO::CoordinateFrame& frame);
bool WritePositionTable(const SkeletonGraph& skeleton, const boost::filesystem::path& path,
                        const ProjectIO::CoordinateFrame& frame);
bool WriteAdjacencyTable(const SkeletonGraph& skeleton, const boost::filesystem::path& path);

/// The proofreading visits of `projectName` are forgotten, since they name vertices of the skeleton replaced.
bool ImportSWCs(ProjectIO::DBAccessor& db, const std::vector<boost::filesystem::path>& paths,
                const std::string& projectName, const ProjectIO::CoordinateFrame& frame);
bool ImportVaa3D(ProjectIO::DBAccessor& db, const boost::filesystem::path& path, glm::vec3 volumeSize,
                 const std::string& projectName);
bool ImportHOCs(ProjectIO::DBAccessor& db, const std::vector<std::string>& paths,
                const ProjectIO::CoordinateFrame& frame);
/// Adds the graph, given in `frame`, to what is stored.
bool ImportGraph(ProjectIO::DBAccessor& db, const SWCP::Graph& graph, const ProjectIO::CoordinateFrame& frame);
} // namespace SkeletonFiles
