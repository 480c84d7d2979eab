/*
 * Keeps the open projects in step with the shared session, both which ones are open and where
 * their volumes and meshes stand. FollowSession compares the names in the session's snapshot with
 * the open projects; on a difference, Open closes what is there and loads the replacements or
 * placeholders. Update advances the open projects and the mouse control. ExchangeTransforms sends
 * local moves or takes the session's. Flags steer both directions: the world state's dirty flag
 * for what came in, those of volumes and meshes for what the user moved.
 */
#include "application/projectupdater.h"

#include "core.h"
#include "datalibraries/cards/cardrecord.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/meshset/meshset.h"
#include "presentations/presentationmanager.h"
#include "projectfileio/project.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/projectentries.h"
#include "projects/voxelproject/voxelproject.h"
#include "qzapplication.h"
#include "statesync/worldstate.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

namespace
{
/// An empty name means that the session has not said yet.
bool Differs(const BaseProject* project, const std::string& nameInSession)
{
    return !nameInSession.empty() && nameInSession != (project ? project->GetProjectName() : k_noAttachedProject);
}

// Stricter than a test for empty: the session can also say outright that there is no project, with
// k_noAttachedProject.
bool NamesAProject(const std::string& nameInSession)
{
    return !nameInSession.empty() && nameInSession != k_noAttachedProject;
}

/// A volume of zeros, which is made when it is first needed.
std::string GetPlaceholder(const std::string& name)
{
    constexpr glm::ivec3 k_size{8};

    const fs::path file = ZR::FileSystem::GetAbsolutePath(name + ".qzg", ZR::Location::ProgramData);
    if (!fs::exists(file))
    {
        // Runs only while the file does not exist; later calls reuse it. The volume has 8 x 8 x 8
        // voxels in one 8-bit channel.
        ProjectIO::Project project = ProjectIO::CreateProject(file.parent_path(), name, true);
        project.Init(ProjectIO::UINT8, ProjectIO::SingleChannel, k_size, 1, 0);
        project.WriteBlock(Raster::ConstructEmpty(Raster::R8, k_size), 0, 0);
        project.FinilizeConversion();
    }
    return file.string();
}

void ExchangeMeshTransform(MeshSet& meshes, ProjectEntries& entries, bool hasSessionChanged)
{
    // A matrix of zeros stands for a transform that nobody has stored yet. Applied, it would
    // collapse the mesh to a point.
    const glm::mat4 shared = entries.GetMeshTransform();
    if (meshes.GetTransformChanged())
    {
        // A local change wins over the session's. Clearing the flag afterwards keeps it from being
        // sent again with the next call.
        entries.SetMeshTransform(meshes.GetTransform());
        meshes.SetTransformChanged(false);
    }
    else if (hasSessionChanged && shared != glm::mat4(0) && shared != meshes.GetTransform())
    {
        meshes.SetTransform(shared);
    }
}
} // namespace

void ProjectUpdater::FollowSession()
{
    const StateSync::WorldState& world = *m_core.GetWorldState();
    if (!world.m_isDirty)
        return;

    const Names names = ToLocalNames({world.m_buffer.GetSlot(StateSync::Sections::OpenedProject),
                                      world.m_buffer.GetSlot(StateSync::Sections::AttachedProject)});
    if (Differs(m_core.GetProject(), names.loaded) || Differs(m_core.GetAttachedProject(), names.attached))
    {
        // Projects that have failed to open are not tried again with every snapshot.
        if (std::exchange(m_requested, names) != names)
            Open(names);
        return;
    }

    // The open projects match now, so the memory of the last request is dropped. Should they stop
    // matching later, the same names count as new and are opened again.
    m_requested = {};
    if (names.loaded.empty())
        m_app.CloseOpenedProject();
}

ProjectUpdater::Names ProjectUpdater::ToLocalNames(Names names) const
{
    const PresentationManager& presentations = *m_core.GetPresentationManager();
    if (presentations.GetState() != PresentationManager::Playing)
        return names;
    const VolumeLibrary& library = *m_core.GetVolumeLibrary();
    // A project this library lacks keeps its name, and so opens a placeholder as any unknown one does.
    for (const PresentationFile::NarrationProject& project : presentations.GetCurrentPresentation().projects)
    {
        // The hash finds the project whatever this library calls it: if the presentation says "a"
        // and the library lists that hash as "b", "a" becomes "b".
        const std::string local = library.GetProjectByHash(project.hash).name;
        for (std::string* name : {&names.loaded, &names.attached})
            if (*name == project.name && !local.empty())
                *name = local;
    }
    return names;
}

/// If this machine lacks either project, placeholders keep the user in the session.
void ProjectUpdater::Open(const Names& names)
{
    m_app.CloseOpenedProject();
    if (!NamesAProject(names.loaded))
        return;

    const VolumeLibrary& library = *m_core.GetVolumeLibrary();
    const bool hasAttached = NamesAProject(names.attached);
    const std::string path = library.GetEntry(names.loaded).path;
    const std::string attachedPath = hasAttached ? library.GetEntry(names.attached).path : "";

    // One missing project is enough to replace both: with the main project found and the attached
    // one not, "empty" and "empty2" are opened. A failed opening ends the same way.
    const bool isComplete = !path.empty() && !(hasAttached && attachedPath.empty());
    if (!isComplete || !m_app.OpenProjectByPath(path, attachedPath))
        m_app.OpenProjectByPath(GetPlaceholder("empty"), hasAttached ? GetPlaceholder("empty2") : "", true);
}

void ProjectUpdater::Update(float seconds, bool isMouseFree)
{
    BaseProject* project = m_core.GetProject();
    // Set before the early return, so that the controller is also disabled when no project is
    // open.
    m_arcball.SetDisabled(!project || !isMouseFree);
    if (!project)
        return;

    project->Update(seconds);
    if (VoxelProject* attached = m_core.GetAttachedProject())
        attached->Update(seconds);
    m_arcball.Update();
}

void ProjectUpdater::ExchangeTransforms()
{
    for (VoxelProject* volume : GetOpenVolumes(*m_core.GetProjectHost()))
    {
        ProjectEntries entries(*volume);
        ITransformation& placement = *volume->GetTransformation();
        if (volume->GetIsTransformationDirty())
        {
            // The user's own move goes first. Once its flag is cleared, a later snapshot can place
            // the volume again.
            entries.SetTransform(placement.GetTransform());
            volume->SetIsTransformationDirty(false);
        }
        else if (m_core.GetWorldState()->m_isDirty && entries.GetTransform() != glm::mat4(0))
        {
            placement.SetTransform(entries.GetTransform());
        }

        if (const auto meshes = volume->GetMeshSetPtr())
            ExchangeMeshTransform(*meshes, entries, m_core.GetWorldState()->m_isDirty);
    }
}
