#pragma once

#include <string>

class ProjectHost;
class VolumeLibrary;

namespace ProjectIO
{
class Project;
}

// What an open project does for its entry in the volume library. Without an entry, both do nothing.

/// Fills in what only the opened file can tell, and tells the host if the project is a remote one.
void CompleteLibraryEntry(VolumeLibrary& library, const std::string& path, const ProjectIO::Project& project);

/// Gives an entry that has no thumbnail one, from the next frame that is drawn.
void RequestThumbnail(ProjectHost& host, const std::string& entryName);
