// What the skeleton does in the scene: its drawing, the Sholl picture, the proofreading file and the flight to the
// next branch.

#include "capture/capturemanager.h"
#include "capture/capturereciever.h"
#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "foundation/swcmanager/skeleton/swcframes.h"
#include "foundation/swcmanager/swcmanager.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeatureregistry.h"
#include "projects/voxelproject/voxelproject.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <glm/gtc/quaternion.hpp>

#include <system_error>

using SWCFrames::PositionOf;

namespace
{
constexpr int k_shollPictureSize = 1024;
const glm::ivec3 k_helperEdgeColour(250, 50, 50);
const glm::ivec3 k_onTheFlySegmentColour(219, 181, 86);
const glm::ivec4 k_onTheFlyPointColour(9, 200, 0, 200);
const glm::ivec3 k_tempSegmentColour(86, 181, 219);
const glm::ivec3 k_helperNodeColour(200, 200, 200);
constexpr int k_shollShellAlpha = 25;
constexpr int k_componentColours = 255;

std::string ProofreadFileName(BaseProject* project)
{
    return project->GetProjectName() + "_proofread.json";
}

const bool k_registered = ProjectFeatureRegistry::Register<SWCManager>("skeletons");
} // namespace

void SWCManager::Attach(const ProjectServices& services)
{
    m_project = &services.project;
}

void SWCManager::DrawInBackground(GeometryRenderer& geometry)
{
    Update(&geometry, m_project);
}

void SWCManager::Load(const ProjectIO::DBAccessor& database)
{
    InjectDB(database);
    ReadJSON(m_project);
}

void SWCManager::Unload()
{
    InjectDB({});
}

void SWCManager::Update(GeometryRenderer* renderer, BaseProject* project)
{
    if (!m_showSWC)
        return;
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;

    m_loopControl = ConfigManager::GetBoolVariable("loopControl");
    m_componentColoring = ConfigManager::GetBoolVariable("componentColoring");
    VoxelProject* voxels = BaseProject::ToVoxelProject(project);
    if (ConfigManager::GetBoolVariable("cutSWC") && voxels)
        renderer->SetCutPlanes(voxels->GetPlaneList(), voxels->GetPlaneCount());
    else
        renderer->ClearCutPlanes();

    const glm::vec3 rowSums = glm::vec3(m_transform * glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    const float projectScale = project->GetTransformation() ? project->GetTransformation()->GetScale() : 1.0f;
    const float scale = projectScale * std::sqrt(glm::dot(rowSums, rowSums) * 0.33333334f);
    if (m_skeleton.GetGraph().vertices.empty() && m_tracing.GetNodes().empty())
        return;

    const auto colourOf = [&](const SWCP::Vertex& vertex) {
        return m_componentColoring
                   ? GetPaletteColorInt(int(m_skeleton.GetComponents().Of(vertex.id) % k_componentColours))
                   : GetPaletteColorInt(vertex.type);
    };
    const auto addVertex = [&](const SWCP::Vertex& vertex) {
        renderer->AddVertexIntColor(SkeletonToWorld(PositionOf(vertex)), vertex.radius * scale, colourOf(vertex));
    };
    const auto addSegment = [&](const glm::vec3& a, const glm::vec3& b, float size, const glm::ivec3& colour) {
        renderer->AddVertexIntColor(SkeletonToWorld(a), size, colour);
        renderer->AddVertexIntColor(SkeletonToWorld(b), size, colour);
        renderer->CommitSWCCylinders();
    };

    for (const auto& [i, j] : m_skeleton.GetEdgeIndices())
    {
        if (size_t(i) >= m_skeleton.GetGraph().vertices.size() || size_t(j) >= m_skeleton.GetGraph().vertices.size())
            continue;
        addVertex(m_skeleton.GetGraph().vertices[size_t(j)]);
        addVertex(m_skeleton.GetGraph().vertices[size_t(i)]);
        renderer->CommitSWCCylinders();
    }

    if (m_visualizeHelperGraph)
    {
        const float edgeSize =
            m_visualizeAllHelperGraphEdges ? std::clamp(scale * 0.15f, 0.0002f, 0.00026f) : scale * 0.25f;
        const auto isHighlighted = [&](const glm::vec3& node) {
            return (m_isNodeHovered && node == m_hoveredNodePosition) ||
                   std::ranges::any_of(m_tracing.GetOnTheFlyTrace(),
                                       [&](const TracePoint& p) { return p.position == node; });
        };
        for (const uint64_t edge : m_tracing.GetHelperEdges())
        {
            const uint64_t a = edge & 0xFFFFFFFFu;
            const uint64_t b = edge >> 32;
            // Edges of an earlier build may name nodes that a shorter list no longer has.
            if (a >= m_tracing.GetNodes().size() || b >= m_tracing.GetNodes().size())
                continue;
            const glm::vec3 pa = HelperPosition(a);
            const glm::vec3 pb = HelperPosition(b);
            if (m_visualizeAllHelperGraphEdges || isHighlighted(pa) || isHighlighted(pb))
                addSegment(pa, pb, edgeSize, k_helperEdgeColour);
        }
        if (m_tracing.GetOnTheFlyTrace().size() > 1)
        {
            for (size_t i = 0; i + 1 < m_tracing.GetOnTheFlyTrace().size(); ++i)
                addSegment(m_tracing.GetOnTheFlyTrace()[i].position, m_tracing.GetOnTheFlyTrace()[i + 1].position,
                           scale * 1.1f, k_onTheFlySegmentColour);
            for (const TracePoint& point : m_tracing.GetOnTheFlyTrace())
                renderer->AddVertex(SkeletonToWorld(point.position), std::max(scale, 0.002f), k_onTheFlyPointColour);
            renderer->CommitSpheres();
        }
        for (size_t i = 0; m_tracing.GetTempTrace().size() > 1 && i + 1 < m_tracing.GetTempTrace().size(); ++i)
            addSegment(m_tracing.GetTempTrace()[i].position, m_tracing.GetTempTrace()[i + 1].position, scale * 1.1f,
                       k_tempSegmentColour);
    }

    for (const SWCP::Vertex& vertex : m_skeleton.GetGraph().vertices)
        addVertex(vertex);
    for (size_t i = 0; i < m_tracing.GetNodes().size(); ++i)
        renderer->AddVertexIntColor(SkeletonToWorld(HelperPosition(i)), scale, k_helperNodeColour);
    renderer->CommitSpheres();

    const glm::vec3 origin = m_skeleton.PositionOf(m_sholl.GetOrigin());
    for (int k = m_sholl.GetShellCount(); k >= 1; --k)
    {
        const glm::vec3 colour = GetPaletteColor(k);
        renderer->AddVertex(origin, projectScale * m_sholl.GetStep() * float(k),
                            glm::ivec4(glm::ivec3(colour), k_shollShellAlpha));
        renderer->CommitPoints();
    }
    lock.unlock();
    renderer->MarkPersistent();
}

void SWCManager::ComputeShollAnalysis(std::string units, CaptureManager* capture)
{
    const std::string table = FormatShollTable(units);
    if (table.empty())
        return;
    const std::string name = "sholl_" + ZR::FileSystem::GenDateTimeSecStr();
    const boost::filesystem::path documents = ZR::FileSystem::GetAbsolutePath(name + ".csv", ZR::Location::Documents);
    if (!ZR::ReplaceFile(documents, table))
        return;
    if (!capture)
        return;

    const glm::ivec2 size(k_shollPictureSize);
    capture->SetReciever(std::make_shared<CaptureCallbackReceiver>(size, false, [capture, name, size](Raster picture) {
        capture->SetIsThumbnailCapture(false);
        WritePngFile(Resize(std::move(picture), size), name + ".png", ZR::Location::Documents, true);
    }));
    capture->SetIsThumbnailCapture(true);
}

glm::vec3 SWCManager::DirectionToUnvisited(int64_t id, BaseProject* project)
{
    const glm::mat4 model = project->GetTransformation()->GetTransform() * m_transform;
    for (const int64_t neighbour : m_skeleton.NeighboursOf(id))
    {
        if (m_proofreading.IsMarked(neighbour))
            continue;
        const glm::vec3 from = glm::vec3(model * glm::vec4(m_skeleton.PositionOf(id), 1.0f));
        const glm::vec3 to = glm::vec3(model * glm::vec4(m_skeleton.PositionOf(neighbour), 1.0f));
        return glm::normalize(to - from);
    }
    return glm::vec3(0.0f);
}

void SWCManager::TeleportToNextNode(BaseProject* project, ZR::Camera* camera, glm::vec3 target)
{
    const int64_t next = NextNodeToVisit();
    if (next == -1 || !project || !camera)
        return;

    ITransformation* transformation = project->GetTransformation();
    const glm::vec3 direction = DirectionToUnvisited(next, project);
    if (direction != glm::vec3(0.0f))
    {
        const glm::quat turn = RotationBetweenVectors(direction, camera->GetUp());
        transformation->SetRotation(glm::mat4_cast(turn) * transformation->GetRotation());
    }
    const glm::vec3 placed =
        glm::vec3(transformation->GetTransform() * m_transform * glm::vec4(m_skeleton.PositionOf(next), 1.0f));
    transformation->SetPosition(target - placed + transformation->GetPosition() + 0.25f * camera->GetDirection());
}

bool SWCManager::UndoLastVisit(BaseProject* project)
{
    if (!TakeBackLastVisit())
        return false;
    WriteJSON(project);
    return true;
}

void SWCManager::WriteJSON(BaseProject* project)
{
    if (!project)
        return;
    const std::string name = ProofreadFileName(project);
    if (!ZR::IsPlainFileName(name))
        return;
    ZR::ReplaceFile(ZR::FileSystem::GetAbsolutePath(name, ZR::Location::LocalAppData), FormatVisits());
}

bool SWCManager::ReadJSON(BaseProject* project)
{
    if (!project || !ZR::IsPlainFileName(ProofreadFileName(project)))
        return false;
    const std::optional<std::string> text =
        ZR::ReadWholeFile(ZR::FileSystem::GetAbsolutePath(ProofreadFileName(project), ZR::Location::LocalAppData));
    return text && ReplayVisits(*text);
}
