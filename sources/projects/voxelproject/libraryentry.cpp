/*
 * Brings a library entry up to date from an opened project, and adds a picture if it has none. The
 * metadata is compared and stored directly, while the thumbnail passes through a frame capture and
 * then a background task. The host and the library are held by reference along that path and must
 * outlive it.
 */
#include "projects/voxelproject/libraryentry.h"

#include "datalibraries/storage/picturetext.h"
#include "datalibraries/volumelibrary.h"
#include "projectfileio/project.h"
#include "projects/projecthost.h"
#include "taskmanager/taskmanager.h"

namespace
{
constexpr glm::ivec2 k_thumbnailSize{135};

void StoreThumbnail(VolumeLibrary& library, const std::string& entryName, const Raster& picture)
{
    const std::string text = PictureToText(picture);
    // The entry is read again here, not carried over from the request, so changes made in the
    // meantime are kept.
    VolumeLibrary::LibraryEntry entry = library.GetEntry(entryName);
    entry.thumbnail = text;
    library.PutEntry(entry);
}
} // namespace

void CompleteLibraryEntry(VolumeLibrary& library, const std::string& path, const ProjectIO::Project& project)
{
    const VolumeLibrary::LibraryEntry known = library.GetEntryFromPath(path);
    if (known.name.empty())
        return;
    if (!known.local)
        library.TriggerRemoteProjectOpenedCallback(known.name);

    VolumeLibrary::LibraryEntry entry = known;
    entry.creationDate = project.GetProjectCreationTime();
    entry.dataType = ProjectIO::GetDataTypeAsString(project.GetDataType());
    // An entry that already matches is not written again.
    if (entry != known)
        library.PutEntry(entry);
}

void RequestThumbnail(ProjectHost& host, const std::string& entryName)
{
    VolumeLibrary& library = *host.GetVolumeLibrary();
    const VolumeLibrary::LibraryEntry entry = library.GetEntry(entryName);
    if (entry.name.empty() || !entry.thumbnail.empty())
        return;

    // A thumbnail is not worth ending a recording for.
    host.CaptureThumbnail(k_thumbnailSize, [&host, &library, entryName](Raster picture) {
        // The picture arrives later and is dropped if no project is loaded by then. The task holds
        // its own copies of name and picture.
        if (host.GetLoadedProject())
            TaskManager::GetInstance().PushTask([=, &library] { StoreThumbnail(library, entryName, picture); });
    });
}
