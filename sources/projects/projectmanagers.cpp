// A project's features: the getters that the bindings name, and each step of the project over all of them.

#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/countingpointmanager/countproofreader.h"
#include "foundation/cutplanemanager/cutplanemanager.h"
#include "foundation/decoratortoolmanager/decoratortoolmanager.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "foundation/dvid/dvidgrabber.h"
#include "foundation/headslabmanager/headslabmanager.h"
#include "foundation/labelmanager/labelmanager.h"
#include "foundation/measuringtoolmanager/measuringtoolmanager.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshreviewpointmanager.h"
#include "foundation/molecules/manager/pdbmanager.h"
#include "foundation/pointtracemanager/oniontrackingmanager.h"
#include "foundation/pointtracemanager/pointtracemanager.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/swcmanager/swcmanager.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeatureregistry.h"
#include "projects/raycaster/raycaster.h"
#include "zrframework/zrlog.h"

namespace
{
// Runs `step` in slot order. A slot may be null and is skipped rather than erased, because a
// slot's index is also what `ProjectFeatureRegistry::GetName` takes when `LoadFeatures` reports an
// error.
template <class Step>
void ForEach(const std::vector<std::unique_ptr<ProjectFeature>>& features, Step step)
{
    for (const auto& feature : features)
    {
        if (feature)
            step(*feature);
    }
}
} // namespace

CountProofreader* BaseProject::GetCountProofreader() const { return GetFeature<CountProofreader>(); }

CountingPointManager* BaseProject::GetCountingPointManager() const { return GetFeature<CountingPointManager>(); }

CutPlaneManager* BaseProject::GetCutPlaneManager() const { return GetFeature<CutPlaneManager>(); }

DVIDGrabber* BaseProject::GetDVIDGrabber() const { return GetFeature<DVIDGrabber>(); }

DecoratorToolManager* BaseProject::GetDecoratorToolManager() const { return GetFeature<DecoratorToolManager>(); }

DrawingManager* BaseProject::GetDrawingManager() const { return GetFeature<DrawingManager>(); }

LabelManager* BaseProject::GetLabelManager() const { return GetFeature<LabelManager>(); }

MeasuringToolManager* BaseProject::GetMeasuringToolManager() const { return GetFeature<MeasuringToolManager>(); }

MeshManager* BaseProject::GetMeshManager() const { return GetFeature<MeshManager>(); }

MeshReviewPointManager* BaseProject::GetMeshReviewPointManager() const { return GetFeature<MeshReviewPointManager>(); }

OnionTrackingManager* BaseProject::GetOnionTrackingManager() const { return GetFeature<OnionTrackingManager>(); }

PDBManager* BaseProject::GetPDBManager() const { return GetFeature<PDBManager>(); }

PointTraceManager* BaseProject::GetPointTraceManager() const { return GetFeature<PointTraceManager>(); }

ROIManager* BaseProject::GetROIManager() const { return GetFeature<ROIManager>(); }

RayCaster* BaseProject::GetRayCaster() const { return GetFeature<RayCaster>(); }

SWCManager* BaseProject::GetSWCManager() const { return GetFeature<SWCManager>(); }

HeadSlabManager* BaseProject::GetSlabManager() const { return GetFeature<HeadSlabManager>(); }

// Dereferences `m_services`, so the services must be set first. The features keep the registry's
// order, which the other steps follow and `DestroyFeatures` reverses.
void BaseProject::CreateFeatures() { m_features = ProjectFeatureRegistry::CreateAll(*m_services); }

void BaseProject::UpdateFeatures(float seconds)
{
    // One frame is shared by the features, so they see the same time step and add to the same
    // front renderer. It is asked for anew on each call rather than kept.
    const FeatureFrame frame{.seconds = seconds, .geometry = GetGrFront()};
    ForEach(m_features, [&](ProjectFeature& feature) { feature.Update(frame); });
}

/// Runs on a worker, for the features whose geometry can be large.
void BaseProject::DrawInBackground(GeometryRenderer* renderer)
{
    // Walks `m_features` without a lock, so the vector must not change while this runs. A feature
    // must also expect this call to overlap its own work on the frame thread.
    ForEach(m_features, [&](ProjectFeature& feature) { feature.DrawInBackground(*renderer); });
}

void BaseProject::DrawFeatures(const ZR::Camera& camera)
{
    ForEach(m_features, [&](ProjectFeature& feature) { feature.Draw(camera); });
}

void BaseProject::LoadFeatures(const ProjectIO::DBAccessor& database)
{
    for (size_t slot = 0; slot < m_features.size(); ++slot)
    {
        // The try block sits inside the loop, so one feature that fails does not keep the rest
        // from loading: if slot 2 throws, slot 3 still gets its turn. Only exceptions derived from
        // `std::exception` stop here; others end the loop and reach the caller.
        try
        {
            if (m_features[slot])
                m_features[slot]->Load(database);
        }
        catch (const std::exception& error)
        {
            QZERROR("Could not load the project's %s: %s", ProjectFeatureRegistry::GetName(slot), error.what());
        }
    }
}

// The features stay in their slots after this and can be loaded again. Unlike in `LoadFeatures`,
// an exception leaves the loop at once, and the features after it are not unloaded.
void BaseProject::UnloadFeatures()
{
    ForEach(m_features, [](ProjectFeature& feature) { feature.Unload(); });
}

void BaseProject::DestroyFeatures()
{
    // Destroys the last feature first, so that one created later can still use an earlier one in
    // its destructor. `clear()` promises no such order.
    while (!m_features.empty())
        m_features.pop_back();
}
