#pragma once

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

class PresentationLibrary;
class VolumeLibrary;

struct MainMenuItem
{
    enum Kind
    {
        Project,
        Presentation,
        Folder,
        SyncedFolder
    };

    Kind kind = Project;
    std::string name;
    std::string path;
    bool isSigned = false;
    std::string thumbnail = {}; ///< A project's: a PNG file in Base64.

    bool IsFolder() const { return kind == Folder || kind == SyncedFolder; }
};

/// The folders and projects directly in a folder of the library, but for projects whose file is gone. With `keywords`,
/// only projects whose notes hold one of them.
std::vector<MainMenuItem> ListProjects(VolumeLibrary& library, const boost::filesystem::path& folder,
                                       const std::vector<std::string>& keywords = {});
std::vector<MainMenuItem> ListPresentations(const PresentationLibrary& library);

/// Folders first, then by name without regard to case.
void SortItems(std::vector<MainMenuItem>& items, bool descending);
