// The one place that knows every manager of a project: in which order they are made, and what each does in a frame.

#include "core.h"
#include "foundation/cutplanemanager/cutplanemanager.h"
#include "foundation/headslabmanager/headslabmanager.h"
#include "projects/baseproject.h"

void BaseProject::CreateManagers()
{
    m_cutPlaneManager = std::make_shared<CutPlaneManager>();
    m_slabManager = std::make_shared<HeadSlabManager>();
}

void BaseProject::UpdateManagers([[maybe_unused]] float seconds) {}

/// Runs on a worker, for the managers whose geometry can be large.
void BaseProject::DrawInBackground([[maybe_unused]] GeometryRenderer* renderer) {}
