/*
 * Exposes the application to C callers by keeping one ExecutionDriver for the process and
 * forwarding each call to it. LabViewFacade_Init creates the driver and LabViewFacade_Terminate
 * destroys it; outside that span the calls do nothing or return false or 0, except project
 * creation, which also works without a driver. Calls on the open volume go through GetLoadedVolume
 * and convert coordinates with VoxelFrame. Creating a project inspects the source, converts it
 * while frames keep running, and then either enters the result in the library or removes what was
 * added.
 */
#include "labview/labviewfacade.h"

#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/volumelibrary.h"
#include "executiondriver.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/conversion/conversiondriver.h"
#include "foundation/voxels/readers/directorydescription.h"
#include "foundation/voxels/readers/readerfactories.h"
#include "projectfileio/project.h"
#include "projects/voxelproject/crosshair.h"
#include "projects/voxelproject/voxelproject.h"
#include "zrframework/zrlog.h"

#include <cstdio>
#include <optional>
#include <set>

namespace
{
/// The one system of the process, started by LabViewFacade_Init.
struct Facade
{
    // Null before LabViewFacade_Init and after LabViewFacade_Terminate, which is how the other
    // functions tell whether the system runs.
    std::unique_ptr<ExecutionDriver> driver;

    Core* GetCore() { return driver ? &driver->GetApp()->GetCore() : nullptr; }
};

Facade& GetFacade()
{
    static Facade facade;
    return facade;
}

// Null before the start, so callers have to check the result before using it.
VoxelProject* GetLoadedVolume()
{
    Core* core = GetFacade().GetCore();
    return core ? BaseProject::ToVoxelProject(core->GetProject()) : nullptr;
}

/// Between the facade's whole voxels from the volume's corner and the project's units from its centre.
class VoxelFrame
{
public:
    // Dividing the stack's size by the voxel size gives the voxel count on each axis.
    explicit VoxelFrame(const VoxelProject& volume)
        : m_voxelSize(volume.GetProjectFile().GetVoxelSize()), m_voxelCount(volume.GetStackSize() / m_voxelSize)
    {
    }

    // With 100 voxels of size 0.5 on an axis, voxel 0 lies at (0 - 50) * 0.5 = -25, voxel 10 at
    // -20 and voxel 50 at the centre, 0. The result is the voxel's lower corner, not its middle.
    glm::vec3 ToProject(glm::ivec3 voxel) const { return (glm::vec3(voxel) - m_voxelCount / 2.0f) * m_voxelSize; }
    // The inverse of ToProject, with the fraction cut off: in the same volume -19.75 gives -39.5 +
    // 50 = 10.5, so voxel 10.
    glm::ivec3 ToVoxel(glm::vec3 position) const { return glm::ivec3(position / m_voxelSize + m_voxelCount / 2.0f); }

private:
    // Must stay declared before m_voxelCount, whose initialiser divides by it.
    glm::vec3 m_voxelSize;
    glm::vec3 m_voxelCount;
};

// `axis` is 0, 1 or 2 for x, y or z. A result of 0 can mean the first voxel as well as no open
// volume.
int GetCrosshairVoxel(int axis)
{
    const VoxelProject* volume = GetLoadedVolume();
    return volume ? VoxelFrame(*volume).ToVoxel(volume->GetCrosshair()->GetPosition())[axis] : 0;
}

/// The source for the data set of the reference file, if the facade converts its type.
std::optional<DataProvider> OpenSource(DirectoryDescription& description, const std::string& referenceFile,
                                       bool filesAreFrames)
{
    // Image series are opened from the file list that the inspection gathered, the other formats
    // from the reference file alone. `filesAreFrames` matters to TIFF only.
    switch (description.GetFileType())
    {
    case DirectoryDescription::Imaris:
        return OpenHDF5(referenceFile);
    case DirectoryDescription::DICOM:
        return OpenDICOMs(description.GetFileList());
    case DirectoryDescription::TIFF:
        return OpenTIFFs(description.GetFileList(), filesAreFrames);
    case DirectoryDescription::PNG:
        return OpenPNGs(description.GetFileList());
    case DirectoryDescription::JPEG:
        return OpenJPEGs(description.GetFileList());
    case DirectoryDescription::VSI:
    case DirectoryDescription::OIR:
        return OpenOlympus(referenceFile);
    case DirectoryDescription::ND2:
        return OpenNd2(referenceFile);
    case DirectoryDescription::CZI:
        return OpenCZI(referenceFile);
    default:
        return std::nullopt;
    }
}

/// Converts on the converter's thread, and keeps the window alive meanwhile. Returns why it failed, if it did.
std::string Convert(const DataProvider& source, const ProjectIO::Project& project)
{
    ConversionDriver conversion;
    conversion.SetInput(source);
    conversion.SetOutput(project);
    conversion.StartAsynchronous();
    // The caller stays blocked until the conversion is done, but each pass runs a frame of the
    // application if there is one. Without a driver there is nothing to keep alive, so the loop
    // simply waits.
    while (conversion.GetPercentage() < 100)
    {
        std::fputs("Creating project...\n", stdout);
        if (ExecutionDriver* driver = GetFacade().driver.get())
            driver->Update();
        else
            conversion.Wait();
    }
    // Waits for the converter even after the percentage reached 100, so that the error is read
    // once it has finished.
    conversion.Wait();
    std::fputs("Finished creating project!\n", stdout);
    return conversion.GetError();
}

/// Enters the project in the library that the application shows, or, before it has started, in the file.
void Register(const std::string& name, const fs::path& file)
{
    VolumeLibrary::LibraryEntry entry;
    entry.type = VolumeLibrary::LibraryEntry::DENSE;
    entry.name = name;
    entry.path = file.string();
    entry.isSigned = VolumeLibrary::LibraryEntry::UNKNOWN;
    entry.mandatory = false;
    entry.local = true;

    // The running application has its library in memory, so the entry goes there and shows up at
    // once.
    if (Core* core = GetFacade().GetCore(); core && core->GetVolumeLibrary())
        return core->GetVolumeLibrary()->PutEntry(entry, "", true);
    VolumeLibrary library;
    // Loaded before the entry is put in, so that it joins the stored entries instead of an empty
    // list.
    library.ReloadLibrary();
    library.PutEntry(entry, "", true);
}

/// What a folder held, so that a failed creation can take back what it added, and nothing else.
class FolderContents
{
public:
    // m_folder is declared before m_existed and therefore initialised first; the check has to use
    // it because `folder` has been moved from by then.
    explicit FolderContents(fs::path folder) : m_folder(std::move(folder)), m_existed(fs::exists(m_folder))
    {
        for (const fs::path& entry : List())
            m_names.insert(entry.filename());
    }

    void RemoveWhatIsNew() const
    {
        // Removal is a best effort: a file that cannot be deleted stays and no exception is
        // thrown.
        boost::system::error_code ignored;
        // A folder that was not there before belongs entirely to the failed creation and goes as a
        // whole.
        if (!m_existed)
        {
            fs::remove_all(m_folder, ignored);
            return;
        }
        // Names are compared at the top level only. If the folder held a.tif and now holds a.tif
        // and b.qzg, just b.qzg is removed; something new inside a subfolder that was there before
        // stays.
        for (const fs::path& entry : List())
        {
            if (!m_names.contains(entry.filename()))
                fs::remove_all(entry, ignored);
        }
    }

private:
    std::vector<fs::path> List() const
    {
        // The entries are collected before the caller deletes any, so deletion does not disturb a
        // running iteration. A missing folder yields an empty list, since the error ends the loop.
        std::vector<fs::path> entries;
        boost::system::error_code error;
        for (fs::directory_iterator entry(m_folder, error), end; !error && entry != end; entry.increment(error))
            entries.push_back(entry->path());
        return entries;
    }

    fs::path m_folder;
    bool m_existed;
    std::set<fs::path> m_names;
};

bool CreateProject(const std::string& name, const fs::path& folder, const std::string& referenceFile,
                   bool filesAreFrames)
{
    DirectoryDescription description;
    description.InspectByReferenceFile(referenceFile, false);
    std::optional<DataProvider> source = OpenSource(description, referenceFile, filesAreFrames);
    if (!source)
    {
        std::fputs("Unsupported file type.\n", stdout);
        return false;
    }
    // The conversion warns of what the inspection left out of the folder, as it does of the source's own notices.
    source = source->WithNotices(description.GetNotices());
    // An empty extent on any axis is refused too. Up to here nothing has been written, so these
    // early returns need no cleanup.
    if (!source->Valid() || glm::any(glm::lessThanEqual(source->GetSize(), glm::ivec3(0))))
    {
        QZERROR("Cannot create the project %s: %s can not be read", name.c_str(), referenceFile.c_str());
        return false;
    }

    // The project's folder may be one that already holds the user's files, the source's among them.
    const FolderContents before(folder / name);
    // The folder has to be listed before this call, or the new project's own files would count as
    // the user's and survive a failure.
    ProjectIO::Project project = ProjectIO::CreateProject(folder, name, false);
    if (project.GetStatus() == ProjectIO::PS_INVALID)
        return false;
    // Taken now because the project object is emptied below, before the path is needed.
    const fs::path file = project.GetPathToQzgFile();
    const std::string error = Convert(*source, project);
    // Lets go of the project before its files are either removed or entered in the library.
    project = ProjectIO::Project();
    if (!error.empty())
    {
        QZERROR("Cannot create the project %s: %s", name.c_str(), error.c_str());
        before.RemoveWhatIsNew();
        return false;
    }
    Register(name, file);
    return true;
}
} // namespace

void LabViewFacade_Init(void)
{
    Facade& facade = GetFacade();
    // A second call keeps the running system; replacing the driver would close the open project.
    if (facade.driver)
        return;
    facade.driver = std::make_unique<ExecutionDriver>();
    facade.driver->SetDecorated();
    facade.driver->Initialize(true);
}

void LabViewFacade_Update(void)
{
    if (ExecutionDriver* driver = GetFacade().driver.get())
        driver->Update();
}

// An empty pointer also turns the later calls into no-ops, until LabViewFacade_Init builds a new
// driver.
void LabViewFacade_Terminate(void)
{
    // The driver runs in manual mode, which only its destruction ends.
    GetFacade().driver.reset();
}

bool LabViewFacade_IsGoingToClose(void)
{
    const ExecutionDriver* driver = GetFacade().driver.get();
    return driver && driver->IsGoingToExit();
}

void LabViewFacade_ToForeground(void)
{
    if (ExecutionDriver* driver = GetFacade().driver.get())
        driver->BringForeground();
}

void LabViewFacade_ToBackground(void)
{
    if (ExecutionDriver* driver = GetFacade().driver.get())
        driver->BringBackground();
}

bool LabViewFacade_CreateProject(const char* projectName, const char* projectFolder, const char* referenceFile,
                                 bool filesAreFrames)
{
    // Null has to be refused first, as constructing a std::string or path from it is undefined.
    if (!projectName || !projectFolder || !referenceFile)
        return false;
    // C callers cannot handle C++ exceptions, so a standard exception is logged and becomes a
    // plain failure.
    try
    {
        return CreateProject(projectName, projectFolder, referenceFile, filesAreFrames);
    }
    catch (const std::exception& error)
    {
        QZERROR("Cannot create the project %s: %s", projectName, error.what());
        return false;
    }
}

void LabViewFacade_OpenProject(const char* path)
{
    Core* core = GetFacade().GetCore();
    if (!core || !path)
        return;
    core->GetCardManager()->SetIsRestoringSharedCard(true);
    // A core exists only with a driver, so the check above covers this access as well.
    GetFacade().driver->GetApp()->OpenProjectByPath(path, "", false);
}

void LabViewFacade_SetCrosshair(int x, int y, int z, bool visible)
{
    if (VoxelProject* volume = GetLoadedVolume())
    {
        Crosshair& crosshair = *volume->GetCrosshair();
        crosshair.SetVisible(visible);
        crosshair.SetPosition(VoxelFrame(*volume).ToProject({x, y, z}));
    }
}

int LabViewFacade_GetCrosshairPositionX(void) { return GetCrosshairVoxel(0); }

int LabViewFacade_GetCrosshairPositionY(void) { return GetCrosshairVoxel(1); }

int LabViewFacade_GetCrosshairPositionZ(void) { return GetCrosshairVoxel(2); }

void LabViewFacade_SetROI(int x0, int y0, int z0, int x1, int y1, int z1)
{
    if (VoxelProject* volume = GetLoadedVolume())
    {
        const VoxelFrame frame(*volume);
        // Corners map to lower voxel corners, so the second one marks where the box ends. On an
        // axis of 100 voxels of size 0.5, 0 to 100 spans -25 to 25, the whole volume, while 0 to
        // 99 ends at 24.5 and leaves out the last voxel.
        volume->GetROIManager()->SetRoiBB(frame.ToProject({x0, y0, z0}), frame.ToProject({x1, y1, z1}), true);
    }
}
