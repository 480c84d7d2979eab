#pragma once

#include <vector>

class ProjectHost;
class VoxelProject;

/// The loaded volume and then the attached one, as far as they exist.
std::vector<VoxelProject*> GetOpenVolumes(const ProjectHost& host);
