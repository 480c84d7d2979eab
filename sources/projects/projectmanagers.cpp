// The one place that knows every manager of a project: how each is reached, and what those that are not yet features
// of the registry do in a frame.

#include "core.h"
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
#include "sphinxvoicecontroller/voicecommandevent.h"
#include "zrframework/zrlog.h"

namespace
{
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

DVIDGrabber* BaseProject::GetDVIDGrabber() const
{
    return GetFeature<DVIDGrabber>();
}

SWCManager* BaseProject::GetSWCManager() const
{
    return GetFeature<SWCManager>();
}

void BaseProject::CreateManagers()
{
    m_features = ProjectFeatureRegistry::CreateAll({
        .project = *this,
        .core = m_core,
        .session = m_core->GetMultiplayerClient(),
        .world = m_core->GetWorldState(),
        .room = m_core->GetRoom(),
        .scene = m_core->GetObjectScene(),
        .labels = m_core->GetLabelTextureFactory(),
        .events = m_core->GetEventManager(),
    });
    m_pointTraceManager = std::make_shared<PointTraceManager>();
    m_countingPointManager = std::make_shared<CountingPointManager>();
    m_countingPointManager->InjectCore(m_core);
    m_countingPointManager->SetProject(this);
    m_meshReviewPointManager = std::make_shared<MeshReviewPointManager>();
    m_core->GetEventManager()->Subscribe<VoiceCmd::VoiceCommandEvent>(m_meshReviewPointManager.get());
    m_countProofreader = std::make_shared<CountProofreader>();
    m_cutPlaneManager = std::make_shared<CutPlaneManager>();
    m_roiManager = std::make_shared<ROIManager>(m_core, m_isAttached);
    m_meshManager = std::make_shared<MeshManager>(m_core);
    m_rayCaster = std::make_shared<RayCaster>(m_core);
    m_measuringToolManager = std::make_shared<MeasuringToolManager>();
    m_measuringToolManager->InjectCore(m_core, this);
    m_decoratorToolManager = std::make_shared<DecoratorToolManager>();
    m_decoratorToolManager->InjectCore(m_core);
    m_slabManager = std::make_shared<HeadSlabManager>();
    m_onionTrackingManager = std::make_shared<OnionTrackingManager>();
    m_onionTrackingManager->InjectCore(m_core);
    m_labelManager = std::make_shared<LabelManager>(m_core);
    m_pdbManager = std::make_shared<PDBManager>(m_core);
    m_drawingManager = std::make_shared<DrawingManager>(m_core, this);
}

void BaseProject::UpdateManagers(float seconds)
{
    const FeatureFrame frame{.seconds = seconds, .geometry = GetGrFront()};
    ForEach(m_features, [&](ProjectFeature& feature) { feature.Update(frame); });
    m_meshManager->Update();
    m_roiManager->Update(GetGrFront(), this);
    m_pointTraceManager->Update(GetGrFront(), this);
    m_countingPointManager->Update(seconds, GetGrFront(), m_core->GetRoom(), this);
    if (m_countingPointManager->GetState() == CountingPointManager::Proofreading)
        m_countProofreader->Update(seconds, GetGrFront(), m_core->GetRoom(), this);
    m_meshReviewPointManager->Update(GetGrFront(), this);
    m_measuringToolManager->Update(GetGrFront(), this, m_core->GetLabelTextureFactory());
    m_decoratorToolManager->Update(GetGrFront(), this, seconds);
    m_onionTrackingManager->Update(this, GetGrFront(), m_core->GetLabelTextureFactory());
    m_labelManager->Update(this, GetGrFront(), m_core->GetLabelTextureFactory());
    m_rayCaster->Update(seconds);
    m_drawingManager->Update(seconds);
    m_pdbManager->UpdateSynchronous(GetGrFront(), this);
}

/// Runs on a worker, for the managers whose geometry can be large.
void BaseProject::DrawInBackground(GeometryRenderer* renderer)
{
    ForEach(m_features, [&](ProjectFeature& feature) { feature.DrawInBackground(*renderer); });
    m_pdbManager->Update(renderer, this);
}

void BaseProject::DrawFeatures(const ZR::Camera& camera)
{
    ForEach(m_features, [&](ProjectFeature& feature) { feature.Draw(camera); });
}

void BaseProject::LoadFeatures(const ProjectIO::DBAccessor& database)
{
    for (size_t slot = 0; slot < m_features.size(); ++slot)
    {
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

void BaseProject::ResetFeatures()
{
    ForEach(m_features, [](ProjectFeature& feature) { feature.Reset(); });
}

void BaseProject::DestroyFeatures()
{
    while (!m_features.empty())
        m_features.pop_back();
}
