// The one place that knows every manager of a project: in which order they are made, and what each does in a frame.

#include "core.h"
#include "foundation/cutplanemanager/cutplanemanager.h"
#include "foundation/headslabmanager/headslabmanager.h"
#include "foundation/molecules/manager/pdbmanager.h"
#include "projects/baseproject.h"

void BaseProject::CreateManagers()
{
    m_cutPlaneManager = std::make_shared<CutPlaneManager>();
    m_slabManager = std::make_shared<HeadSlabManager>();
    m_pdbManager = std::make_shared<PDBManager>(m_core);
}

void BaseProject::UpdateManagers([[maybe_unused]] float seconds)
{
    m_pdbManager->UpdateSynchronous(GetGrFront(), this);
}

/// Runs on a worker, for the managers whose geometry can be large.
void BaseProject::DrawInBackground(GeometryRenderer* renderer)
{
    m_pdbManager->Update(renderer, this);
}
