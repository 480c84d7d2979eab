#include "application/projectupdater.h"

#include "core.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/projectentries.h"
#include "projects/voxelproject/voxelproject.h"
#include "qzapplication.h"
#include "statesync/worldstate.h"

void ProjectUpdater::FollowSession()
{
    const StateSync::WorldState& world = *m_core.GetWorldState();
    if (!world.m_isDirty)
        return;

    if (world.m_buffer.GetSlot(StateSync::Sections::OpenedProject).empty())
        m_app.CloseOpenedProject();
}

void ProjectUpdater::Update(float seconds, bool isMouseFree)
{
    BaseProject* project = m_core.GetProject();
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
    for (VoxelProject* volume : GetOpenVolumes(m_core))
    {
        ProjectEntries entries(*volume);
        ITransformation& placement = *volume->GetTransformation();
        if (volume->GetIsTransformationDirty())
        {
            entries.SetTransform(placement.GetTransform());
            volume->SetIsTransformationDirty(false);
        }
        else if (m_core.GetWorldState()->m_isDirty && entries.GetTransform() != glm::mat4(0))
        {
            placement.SetTransform(entries.GetTransform());
        }
    }
}
