#pragma once

#include "projectfileio/project.h"
#include "projects/voxelproject/channelcolors.h"
#include "projects/voxelproject/citationpanel.h"
#include "projects/voxelproject/playback.h"
#include "projects/voxelproject/voxelproject.h"

#include <optional>

/// Kept out of the class's header, which nearly everything includes.
struct VoxelProject::Parts
{
    ProjectIO::Project project;
    Playback playback;
    ChannelColors channels;
    std::optional<CitationPanel> citationPanel;
};
