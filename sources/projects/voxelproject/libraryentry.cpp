#include "projects/voxelproject/libraryentry.h"

#include "capture/capturemanager.h"
#include "core.h"
#include "datalibraries/storage/picturetext.h"
#include "datalibraries/volumelibrary.h"
#include "projectfileio/project.h"
#include "taskmanager/taskmanager.h"

namespace
{
constexpr glm::ivec2 k_thumbnailSize{135};

class ThumbnailReceiver : public CaptureCallbackReceiver
{
public:
    using CaptureCallbackReceiver::CaptureCallbackReceiver;

    void PreRender(Core* core) override { core->GetCaptureManager()->SetIsThumbnailCapture(true); }
    void PostRender(Core* core) override { core->GetCaptureManager()->SetIsThumbnailCapture(false); }
};

void StoreThumbnail(VolumeLibrary& library, const std::string& entryName, const Raster& picture)
{
    const std::string text = PictureToText(picture);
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
    if (entry != known)
        library.PutEntry(entry);
}

void RequestThumbnail(Core& core, const std::string& entryName)
{
    const VolumeLibrary::LibraryEntry entry = core.GetVolumeLibrary()->GetEntry(entryName);
    // A thumbnail is not worth ending a recording for.
    if (entry.name.empty() || !entry.thumbnail.empty() || core.GetCaptureManager()->GetCaptureReceiver())
        return;

    const auto store = [&core, entryName](Raster picture) {
        if (core.GetProject())
            TaskManager::GetInstance().PushTask(
                [=, &core] { StoreThumbnail(*core.GetVolumeLibrary(), entryName, picture); });
    };
    core.GetCaptureManager()->SetReciever(std::make_shared<ThumbnailReceiver>(k_thumbnailSize, false, store));
}
