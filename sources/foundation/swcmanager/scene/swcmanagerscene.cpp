// What the skeleton does in the scene: its drawing, the Sholl picture, the proofreading file and the flight to the
// next branch.

#include "capture/capturecallbackreceiver.h"
#include "capture/capturemanager.h"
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

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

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

// Writing and reading both take the name from here, so visits are found again as long as the
// project keeps its name.
std::string ProofreadFileName(BaseProject* project) { return project->GetProjectName() + "_proofread.json"; }

// The registration happens as a side effect of initialising this constant, before any project asks
// for its features.
const bool k_registered = ProjectFeatureRegistry::Register<SWCManager>("skeletons");

using TracePoint = AssistedTracing::TracePoint;

// Position and radius are still in the skeleton's own frame and unscaled; SceneDrawer applies the
// transform and the scale when it adds them.
struct DrawnVertex
{
    glm::vec3 position;
    float radius;
    glm::ivec3 colour;
};

/// What one background fill draws, in the skeleton's frame, copied under the manager's lock so that the geometry
/// can be built after letting go of it. The helper network is shared and never changes once built.
struct DrawnScene
{
    glm::mat4 transform{1.0f};
    // The vertex scale already contains the project scale. The latter is kept separately as well,
    // because the Sholl shells use it without the skeleton's own factor.
    float scale = 1.0f;
    float projectScale = 1.0f;
    std::vector<DrawnVertex> vertices;
    /// Pairs of indices into `vertices`, in the order they are drawn.
    std::vector<std::pair<size_t, size_t>> edges;

    bool showHelperGraph = false;
    bool showAllHelperEdges = false;
    std::optional<glm::vec3> hovered;
    // The nodes are set even when the helper graph is hidden, since DrawNodes draws them in both
    // cases. The network below is filled only when the graph is shown, and DrawHelperEdges must
    // not run without it.
    AssistedTracing::PositionsPtr helperNodes;
    AssistedTracing::NetworkPtr network;
    std::vector<TracePoint> onTheFlyTrace;
    std::vector<TracePoint> tempTrace;

    glm::vec3 shollOrigin{0.0f};
    int shollShells = 0;
    float shollStep = 0.0f;
};

void CopySkeleton(const SkeletonGraph& skeleton, bool componentColouring, DrawnScene& scene)
{
    const std::vector<SWCP::Vertex>& vertices = skeleton.GetGraph().vertices;
    scene.vertices.reserve(vertices.size());
    for (const SWCP::Vertex& vertex : vertices)
    {
        // The remainder keeps the component within the colours used: component 300 gets colour 300
        // % 255 = 45, and 255 starts again at 0.
        const glm::ivec3 colour =
            componentColouring ? GetPaletteColorInt(int(skeleton.GetComponents().Of(vertex.id) % k_componentColours))
                               : GetPaletteColorInt(vertex.type);
        scene.vertices.push_back({PositionOf(vertex), vertex.radius, colour});
    }
    // An edge naming a vertex beyond the list is left out here, so that the drawing can index
    // without checks.
    for (const auto& [i, j] : skeleton.GetEdgeIndices())
        if (size_t(i) < vertices.size() && size_t(j) < vertices.size())
            scene.edges.emplace_back(size_t(j), size_t(i));
}

void CopyHelperGraph(const AssistedTracing& tracing, DrawnScene& scene)
{
    scene.network = tracing.GetNetwork();
    scene.onTheFlyTrace = tracing.GetOnTheFlyTrace();
    scene.tempTrace = tracing.GetTempTrace();
}

/// Draws the scene copied from a manager, in the order the renderer expects its batches.
class SceneDrawer
{
public:
    SceneDrawer(const DrawnScene& scene, GeometryRenderer& renderer) : m_scene(scene), m_renderer(renderer) {}

    void Draw()
    {
        DrawSkeletonEdges();
        if (m_scene.showHelperGraph)
        {
            DrawHelperEdges();
            DrawOnTheFlyTrace();
            DrawTempTrace();
        }
        DrawNodes();
        DrawShollShells();
    }

private:
    glm::vec3 ToWorld(const glm::vec3& position) const
    {
        // The fourth coordinate of 1 makes the transform's translation count.
        return glm::vec3(m_scene.transform * glm::vec4(position, 1.0f));
    }

    void AddVertex(const DrawnVertex& vertex)
    {
        m_renderer.AddVertexIntColor(ToWorld(vertex.position), vertex.radius * m_scene.scale, vertex.colour);
    }

    // Each segment is committed by itself, so the ends of neighbouring segments are not taken for
    // one batch.
    void AddSegment(const glm::vec3& a, const glm::vec3& b, float size, const glm::ivec3& colour)
    {
        m_renderer.AddVertexIntColor(ToWorld(a), size, colour);
        m_renderer.AddVertexIntColor(ToWorld(b), size, colour);
        m_renderer.CommitSWCCylinders();
    }

    void AddTrace(const std::vector<TracePoint>& trace, const glm::ivec3& colour)
    {
        // Writing the bound as i + 1 keeps an empty trace harmless, where size() - 1 would wrap
        // around to a huge number.
        for (size_t i = 0; i + 1 < trace.size(); ++i)
            AddSegment(trace[i].position, trace[i + 1].position, m_scene.scale * 1.1f, colour);
    }

    void DrawSkeletonEdges()
    {
        for (const auto& [first, second] : m_scene.edges)
        {
            AddVertex(m_scene.vertices[first]);
            AddVertex(m_scene.vertices[second]);
            m_renderer.CommitSWCCylinders();
        }
    }

    bool IsHighlighted(const glm::vec3& node) const
    {
        // An empty hovered position compares unequal to every node. The comparison is exact, so a
        // trace point lights up edges only if it carries the very coordinates of the node.
        return node == m_scene.hovered ||
               std::ranges::any_of(m_scene.onTheFlyTrace, [&](const TracePoint& p) { return p.position == node; });
    }

    void DrawHelperEdges()
    {
        const float scale = m_scene.scale;
        // With all edges shown the lines are kept hair-thin at any zoom: a scale of 0.001 gives
        // 0.00015 and is raised to 0.0002, while 0.01 gives 0.0015 and is cut to 0.00026. The few
        // highlighted edges simply follow the scale.
        const float edgeSize =
            m_scene.showAllHelperEdges ? std::clamp(scale * 0.15f, 0.0002f, 0.00026f) : scale * 0.25f;
        const std::vector<glm::vec3>& nodes = *m_scene.helperNodes;
        for (const uint64_t edge : m_scene.network->edges)
        {
            // An edge packs two node indices into 64 bits, the first in the lower half:
            // 0x0000000500000002 joins node 2 and node 5.
            const uint64_t a = edge & 0xFFFFFFFFu;
            const uint64_t b = edge >> 32;
            // Edges of an earlier build may name nodes that a shorter list no longer has.
            if (a >= nodes.size() || b >= nodes.size())
                continue;
            // Unless all edges are asked for, just those touching the hovered node or the trace in
            // progress are drawn.
            if (m_scene.showAllHelperEdges || IsHighlighted(nodes[a]) || IsHighlighted(nodes[b]))
                AddSegment(nodes[a], nodes[b], edgeSize, k_helperEdgeColour);
        }
    }

    void DrawOnTheFlyTrace()
    {
        // A trace of one point has no segment yet and shows nothing, not even its point.
        if (m_scene.onTheFlyTrace.size() <= 1)
            return;
        AddTrace(m_scene.onTheFlyTrace, k_onTheFlySegmentColour);
        // The lower limit of 0.002 keeps the points visible when the scale is very small.
        for (const TracePoint& point : m_scene.onTheFlyTrace)
            m_renderer.AddVertex(ToWorld(point.position), std::max(m_scene.scale, 0.002f), k_onTheFlyPointColour);
        m_renderer.CommitSpheres();
    }

    void DrawTempTrace() { AddTrace(m_scene.tempTrace, k_tempSegmentColour); }

    void DrawNodes()
    {
        for (const DrawnVertex& vertex : m_scene.vertices)
            AddVertex(vertex);
        for (const glm::vec3& node : *m_scene.helperNodes)
            m_renderer.AddVertexIntColor(ToWorld(node), m_scene.scale, k_helperNodeColour);
        // Skeleton vertices and helper nodes go out as one batch of spheres.
        m_renderer.CommitSpheres();
    }

    void DrawShollShells()
    {
        // The largest shell comes first, so each smaller translucent one is drawn over those
        // around it. With a project scale of 0.01 and a step of 10, shell 3 has a radius of 0.3. A
        // count of zero draws nothing.
        for (int k = m_scene.shollShells; k >= 1; --k)
        {
            const glm::vec3 colour = GetPaletteColor(k);
            m_renderer.AddVertex(m_scene.shollOrigin, m_scene.projectScale * m_scene.shollStep * float(k),
                                 glm::ivec4(glm::ivec3(colour), k_shollShellAlpha));
            m_renderer.CommitPoints();
        }
    }

    // Both are borrowed, so the drawer must not outlive them. Update uses it as a temporary while
    // its scene is still alive.
    const DrawnScene& m_scene;
    GeometryRenderer& m_renderer;
};
} // namespace

// Load and DrawInBackground use this pointer, so attaching has to come before them.
void SWCManager::Attach(const ProjectServices& services) { m_project = &services.project; }

void SWCManager::Update(const FeatureFrame&) { RememberProjectScale(); }

void SWCManager::RememberProjectScale()
{
    const ITransformation* placement = m_project ? m_project->GetTransformation() : nullptr;
    // Without a project or a placement the scale falls back to 1, which leaves sizes unchanged.
    m_projectScale = placement ? placement->GetScale() : 1.0f;
}

// Drawing goes through the overload that takes a renderer; the one that takes a frame just
// refreshes the project scale.
void SWCManager::DrawInBackground(GeometryRenderer& geometry) { Update(&geometry, m_project); }

void SWCManager::Load(const ProjectIO::DBAccessor& database)
{
    RememberProjectScale();
    InjectDB(database);
    // The visits are replayed last, after the database has been injected.
    ReadJSON(m_project);
}

void SWCManager::Unload() { InjectDB({}); }

void SWCManager::Update(GeometryRenderer* renderer, BaseProject* project)
{
    // If another thread holds the lock, this fill is skipped instead of waiting, and nothing is
    // drawn or marked as persistent.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || !m_showSWC)
        return;

    m_loopControl = ConfigManager::GetBoolVariable("loopControl");
    m_componentColoring = ConfigManager::GetBoolVariable("componentColoring");
    VoxelProject* voxels = BaseProject::ToVoxelProject(project);
    // The planes stay on the renderer between calls, so they are cleared explicitly whenever
    // cutting is off or the project has no voxels.
    if (ConfigManager::GetBoolVariable("cutSWC") && voxels)
        renderer->SetCutPlanes(voxels->GetPlaneList(), voxels->GetPlaneCount());
    else
        renderer->ClearCutPlanes();
    if (m_skeleton.GetGraph().vertices.empty() && m_tracing.GetNodes().empty())
        return;

    DrawnScene scene;
    scene.transform = m_transform;
    // The fourth coordinate of 0 leaves the translation out, so only the scaling and turning of
    // the diagonal (1, 1, 1) remain. Its length divided by the square root of 3 is the average
    // scale: a uniform factor of 2 gives (2, 2, 2), and sqrt(12 / 3) = 2.
    const glm::vec3 rowSums = glm::vec3(m_transform * glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    scene.projectScale = m_projectScale;
    scene.scale = scene.projectScale * std::sqrt(glm::dot(rowSums, rowSums) * 0.33333334f);
    CopySkeleton(m_skeleton, m_componentColoring, scene);
    scene.helperNodes = m_tracing.GetPositions();
    scene.showHelperGraph = m_visualizeHelperGraph;
    if (m_visualizeHelperGraph)
    {
        // Hover and trace data are copied only for a visible helper graph, as nothing else in the
        // drawing reads them.
        scene.showAllHelperEdges = m_visualizeAllHelperGraphEdges;
        if (m_isNodeHovered)
            scene.hovered = m_hoveredNodePosition;
        CopyHelperGraph(m_tracing, scene);
    }
    scene.shollOrigin = m_skeleton.PositionOf(m_sholl.GetOrigin());
    scene.shollShells = m_sholl.GetShellCount();
    scene.shollStep = m_sholl.GetStep();
    // Placing a node on the frame thread waits for this lock, so the geometry is built from the copy after it.
    lock.unlock();

    SceneDrawer(scene, *renderer).Draw();
    renderer->MarkPersistent();
}

void SWCManager::ComputeShollAnalysis(std::string units, CaptureManager* capture)
{
    const std::string table = FormatShollTable(units);
    // An empty table means there is nothing to report, so neither a table nor a picture is made.
    if (table.empty())
        return;
    // Table and picture share this name, so the two files of one analysis can be matched.
    const std::string name = "sholl_" + ZR::FileSystem::GenDateTimeSecStr();
    const boost::filesystem::path documents = ZR::FileSystem::GetAbsolutePath(name + ".csv", ZR::Location::Documents);
    if (!ZR::ReplaceFile(documents, table))
        return;
    // The table is useful without a picture, so a missing capture manager ends the work only after
    // the table has been written.
    if (!capture)
        return;

    const glm::ivec2 size(k_shollPictureSize);
    // The callback runs later, when the picture arrives. It therefore holds its own copies of the
    // name and size, while the capture manager is held by plain pointer and must still exist then.
    capture->SetReciever(std::make_shared<CaptureCallbackReceiver>(size, false, [capture, name, size](Raster picture) {
        capture->SetIsThumbnailCapture(false);
        WritePngFile(Resize(std::move(picture), size), name + ".png", ZR::Location::Documents, true);
    }));
    // Capturing is switched on after the receiver is in place, so the picture has somewhere to go.
    // The callback switches it off again.
    capture->SetIsThumbnailCapture(true);
}

glm::vec3 SWCManager::DirectionToUnvisited(int64_t id, BaseProject* project)
{
    // The project's placement is applied on top of the skeleton's transform, so the direction is
    // in the same space as the camera.
    const glm::mat4 model = project->GetTransformation()->GetTransform() * m_transform;
    for (const int64_t neighbour : m_skeleton.NeighboursOf(id))
    {
        if (m_proofreading.IsMarked(neighbour))
            continue;
        const glm::vec3 from = glm::vec3(model * glm::vec4(m_skeleton.PositionOf(id), 1.0f));
        const glm::vec3 to = glm::vec3(model * glm::vec4(m_skeleton.PositionOf(neighbour), 1.0f));
        return glm::normalize(to - from);
    }
    // The zero vector says that no unmarked neighbour is left, and TeleportToNextNode then leaves
    // the rotation alone.
    return glm::vec3(0.0f);
}

void SWCManager::TeleportToNextNode(BaseProject* project, ZR::Camera* camera, glm::vec3 target)
{
    // An id of -1 means that there is no node left to visit.
    const int64_t next = NextNodeToVisit();
    if (next == -1 || !project || !camera)
        return;

    ITransformation* transformation = project->GetTransformation();
    const glm::vec3 direction = DirectionToUnvisited(next, project);
    if (direction != glm::vec3(0.0f))
    {
        const glm::quat turn = RotationBetweenVectors(direction, camera->GetUp());
        // The turn brings the unvisited branch in line with the camera's up direction. It is
        // multiplied from the left because the direction was measured after the present rotation.
        transformation->SetRotation(glm::mat4_cast(turn) * transformation->GetRotation());
    }
    // Turning the project moves the node, so its place is computed only after the new rotation is
    // set.
    const glm::vec3 placed =
        glm::vec3(transformation->GetTransform() * m_transform * glm::vec4(m_skeleton.PositionOf(next), 1.0f));
    // The project is shifted by the gap between node and target, plus a quarter unit along the
    // view. On one axis, a node at 5, a target of 2 and a position of 1 give 2 - 5 + 1 = -2, a
    // move of -3 that puts the node on the target before the extra step.
    transformation->SetPosition(target - placed + transformation->GetPosition() + 0.25f * camera->GetDirection());
}

bool SWCManager::UndoLastVisit(BaseProject* project)
{
    if (!TakeBackLastVisit())
        return false;
    // The file is rewritten straight away so that it does not bring the withdrawn visit back at
    // the next load.
    WriteJSON(project);
    return true;
}

void SWCManager::WriteJSON(BaseProject* project)
{
    if (!project)
        return;
    const std::string name = ProofreadFileName(project);
    // The project's name becomes part of a path, so a name that is not a plain file name is not
    // written. ReadJSON applies the same test.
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
    // A missing or unreadable file gives false, and so does text that cannot be replayed.
    return text && ReplayVisits(*text);
}
