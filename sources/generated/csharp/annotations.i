// Counts, decorations, tracings, regions and molecules.

// Hosts know each record by the name that its manager gives it.
%define %record_of(MANAGER, RECORD)
%rename(MANAGER ## _ ## RECORD) Records::RECORD;
%ignore Records::RECORD::Serialise;
%enddef

%record_of(CountingPointManager, ColorPoint)
%record_of(DecoratorToolManager, Arrow)
%record_of(DecoratorToolManager, Box)
%record_of(OnionTrackingManager, OnionPointSeries)
%record_of(PointTraceManager, Trace)
%record_of(ROIManager, RoiMeta)

// Hosts hand a manager the Core, and the call passes on the services that the Core lends.
%{
#include "core.h"
%}
class Core;
%define %injected_core(MANAGER)
%ignore MANAGER::InjectCore(const ServiceLender*);
%extend MANAGER {
    void InjectCore(Core* core) { $self->InjectCore(core); }
}
%enddef
%injected_core(CountingPointManager)
%injected_core(DecoratorToolManager)
%injected_core(OnionTrackingManager)

%header_file("foundation/records/colorpoint.h")
%header_file("foundation/records/decorations.h")
%header_file("foundation/records/onionpointseries.h")
%header_file("foundation/records/trace.h")
%header_file("foundation/records/roimeta.h")

%header_file("foundation/swcmanager/swcp/swcgraph.h")
// A host makes a region manager with the Core and draws its billboard for a volume; the calls pass on the services
// that the Core lends and the project that the volume is.
%{
#include "projects/voxelproject/voxelproject.h"
%}
%ignore ROIManager::ROIManager(bool);
%ignore ROIManager::ROIManager(const ServiceLender*, bool);
%ignore ROIManager::DrawDimensionBillboard(LabelTextureFactory*, GeometryRenderer*, BaseProject*);
%ignore ROIManager::FinishTasks;
%extend ROIManager {
    ROIManager(Core* core, bool forAttachedProject) { return new ROIManager(core, forAttachedProject); }
    void DrawDimensionBillboard(LabelTextureFactory* labels, GeometryRenderer* renderer, VoxelProject* project)
    {
        $self->DrawDimensionBillboard(labels, renderer, project);
    }
}
%header_file("foundation/roimanager/roimanager.h")
%header_file("foundation/pointtracemanager/storage/onioncolors.h")
%header_file("foundation/pointtracemanager/oniontrackingmanager.h")

%ignore PointTraceManager::NearestPoint;
%header_file("foundation/pointtracemanager/pointtracemanager.h")

%ignore PDBManager::GetAtomInfoText;
%header_file("foundation/molecules/manager/pdbmanager.h")

%header_file("foundation/molecules/moleculardownloader.h")

%header_file("foundation/countingpointmanager/countingpointmanager.h")
%header_file("foundation/decoratortoolmanager/decoratortoolmanager.h")

// Tracings: the skeleton manager, the SWC text reader and writer. The records of the queries stay opaque.
%ignore SWCManager::UseDatabase;
%ignore SWCManager::TracePoint;
%ignore SWCManager::PointInfo;
%ignore SWCManager::NearestPoint;
%ignore SWCManager::DfsCollect;
%header_file("foundation/swcmanager/swcp/swcparser.h")
%header_file("foundation/swcmanager/swcmanager.h")
