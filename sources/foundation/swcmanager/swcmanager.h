#pragma once

#include "foundation/swcmanager/skeleton/assistedtracing.h"
#include "foundation/swcmanager/skeleton/proofreadingwalk.h"
#include "foundation/swcmanager/skeleton/shollanalysis.h"
#include "foundation/swcmanager/skeleton/skeletongraph.h"
#include "foundation/swcmanager/swcp/swcgraph.h"
#include "projectfileio/coordinateframe.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"

#include <boost/filesystem/path.hpp>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class BaseProject;
class CaptureManager;
class GeometryRenderer;

namespace ZR
{
class Camera;
}

/// Coordinates of a helper node.
using point_t = std::vector<double>;
using pointVec = std::vector<point_t>;

/// A project's neuron skeleton: the graph in memory, its lookups and components, and the state of the tracing and
/// proofreading tools. Every edit goes to the project database at once, unless "demoMode" is set.
///
/// Positions are physical units in memory and voxel units in the database. Operations that take or give world
/// positions go through the SWC transform. Meant for the frame thread; the lock only keeps the drawing (`Update`, which
/// runs on the project's drawing worker and merely tries the lock) away from a skeleton that is changing. Failures of
/// the loaders are thrown; file exports return false with the reason logged.
///
/// `Update`, `ComputeShollAnalysis` and the members that take a `BaseProject` are defined in the application layer.
///
/// As a feature of its project it draws in the background, loads with the project and is emptied when another file
/// opens in it.
class SWCManager : public ProjectFeature
{
public:
    /// An entry of the proofreading walk.
#ifndef SWIG
    using ContractedNode = ProofreadingWalk::Entry;
#else
    // The bindings see the entry under this name, with the same fields.
    struct ContractedNode
    {
        int64_t parentVertex = 0;
        int64_t parentNode = 0;
        bool isVisited = false;
        bool isReady = false;
    };
#endif

    using TracePoint = AssistedTracing::TracePoint;

    struct PointInfo
    {
        float radius = 0;
        glm::vec3 position{0.0f};
    };

    struct NearestPoint
    {
        int64_t id = 0;
        float radius = 0;
        glm::vec3 position{0.0f};
    };

    using HelperGraph = AssistedTracing::HelperGraph;
    using VisitedSet = SkeletonGraph::VisitedSet;

    SWCManager();
    ~SWCManager();

    // Loading and editing

    /// Replaces the skeleton with the one stored in the database, which later edits go to. Throws if a record is
    /// damaged, leaving the skeleton empty.
    void InjectDB(ProjectIO::DBAccessor db);
    /// Writes go to this database, without loading what it holds.
    void UseDatabase(ProjectIO::DBAccessor db) { m_db = std::move(db); }
    /// Stores the graph, given in `frame`, in the database; memory follows at the next `InjectDB`.
    bool IngestSWCGraph(const SWCP::Graph& graph, const ProjectIO::CoordinateFrame& frame);
    /// Returns the new vertex id.
    int64_t InsertPoint(glm::vec3 position, float radius, int type);
    /// The edge runs from `second` (parent) to `first` (child). Refused when loop control is on and both ends already
    /// share a component.
    void InsertEdge(int64_t first, int64_t second);
    void UpdatePosition(int64_t id, glm::vec3 position);
    void UpdateType(int64_t id, int type);
    /// Deletes the vertex and its edges, and splits its component.
    void DeletePoint(int64_t id);

    // Walks over the skeleton, which do not enter `skip` (or `barrier`)

    void Dfs(SWCP::Vertex vertex, std::map<int64_t, bool>& visited, int64_t skip);
    void DfsComponentPainter(SWCP::Vertex vertex, std::map<int64_t, bool>& visited, int64_t component, int64_t barrier);
    /// Appends the vertices reached in depth-first preorder and, for each, the 1-based number of its parent in `out`.
    void DfsCollect(SWCP::Vertex vertex, VisitedSet& visited, int64_t skip, std::vector<SWCP::Vertex>& out,
                    int64_t parentNumber, std::map<int64_t, int64_t>& parents);

    // Queries

    PointInfo GetVertex(int64_t id, bool fromSkeleton = true);
    NearestPoint GetNearestPoint(glm::vec3 position, bool fromSkeleton = true);
    NearestPoint GetNearestNode(glm::vec3 position);
    bool IsLeaf(int64_t id);
    glm::vec3 GetColorByComponent(int64_t id);
    glm::quat RotationBetweenVectors(glm::vec3 start, glm::vec3 dest);
    glm::mat4 GetTransform() const { return m_transform; }
    void SetTransform(const glm::mat4 transform) { m_transform = transform; }

    bool GetShowSWC() const { return m_showSWC; }
    void SetShowSWC(bool show)
    {
        std::lock_guard lock(m_mutex);
        m_showSWC = show;
    }
    bool GetLoopControl() const { return m_loopControl; }
    bool GetIsDirectLinkingEnabled() const { return m_isDirectLinkingEnabled; }
    void SetIsDirectLinkingEnabled(bool enabled) { m_isDirectLinkingEnabled = enabled; }
    bool GetVisualizeHelperGraph() const { return m_visualizeHelperGraph; }
    void SetVisualizeHelperGraph(bool visualize) { m_visualizeHelperGraph = visualize; }
    bool GetVisualizeAllHelperGraphEdges() const { return m_visualizeAllHelperGraphEdges; }
    void SetVisualizeAllHelperGraphEdges(bool visualize) { m_visualizeAllHelperGraphEdges = visualize; }
    float GetHelperGraphRadius() const { return m_helperGraphRadius; }
    void SetHelperGraphRadius(float radius) { m_helperGraphRadius = radius; }
    /// Any thread, while no other changes the helper nodes.
    uint64_t GetHelperNodeCount() const { return m_tracing.GetNodes().size(); }
    uint64_t GetNumberOfNodesCalculated() const { return m_tracing.GetNodesDone(); }
    int GetVisitedCount() const { return m_proofreading.GetVisitedCount(); }
    int GetContractedNodeCount() const { return int(m_proofreading.GetEntries().size()); }

    // Helper graph and assisted tracing

    void SetHelperNodes(pointVec& nodes);
    int64_t InsertHelperNode(glm::vec3 position);
    /// The first helper node at exactly this point, or the number of helper nodes.
    uint64_t GetHelperNodeIndex(point_t point);
    /// Joins every two helper nodes within the helper radius. Returns the number of helper edges drawn. The graph is
    /// built without the lock and swapped in under it, so that the frame goes on meanwhile.
    int64_t RecalculateHelperGraph();
    /// Joins the last two helper nodes of `ids` in the on-the-fly or the temporary trace. False when they were joined
    /// directly rather than along the helper graph.
    bool ComputeShortestPath(const std::vector<int64_t>& ids, bool onTheFly);
#ifndef SWIG
    /// Work on another thread that uses this manager, such as a helper-graph calculation or a path search: while a
    /// ticket is held the manager stays, for its destruction and `InjectDB` wait for it.
    using WorkTicket = std::shared_ptr<void>;
    WorkTicket HoldForBackgroundWork();
    /// Waits until no work holds a ticket.
    void WaitForBackgroundWork();
    /// As above, but stops early, building nothing and returning 0, once `stop` is set.
    int64_t RecalculateHelperGraph(const std::atomic<bool>& stop);
    /// As above; the segment is only added while `isWanted`, asked under the lock, holds.
    bool ComputeShortestPath(const std::vector<int64_t>& ids, bool onTheFly, const std::function<bool()>& isWanted);
#endif
    void TempTracingToSWC(int type);
    void UndoTempTrace();
    bool IsTempTraceEmpty();
    void SetHoveredNode(bool hovered, glm::vec3 position);
    void ClearHelperGraph();
    void ClearOnTheFlyTrace();
    void ClearTempTrace();

    // Proofreading

    void SetVisited(int64_t id);
    bool UndoLastVisit(BaseProject* project);
    void TeleportToNextNode(BaseProject* project, ZR::Camera* camera, glm::vec3 target);
    bool IsReady(int64_t id);
    bool ReadJSON(BaseProject* project);
    void WriteJSON(BaseProject* project);

    // Sholl analysis and tables

    void SetShollOrigin(int64_t id)
    {
        std::lock_guard lock(m_mutex);
        m_sholl.SetOrigin(id);
    }
    void SetShollRadius(float step);
    SWCP::Vertex GetShollOrigin();
    /// Writes the Sholl table and asks `capture` for a picture, both into the user's documents.
    void ComputeShollAnalysis(std::string units, CaptureManager* capture);
    /// One file per component.
    bool DumpCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);
    bool DumpPositionsCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);
    bool DumpAdjListCSV(const boost::filesystem::path& path);

    // Files

    /// One file per component, named after `path` less its extension and five digits.
    bool DumpSWC(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame, std::string projectName);
    bool DumpHOC(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame, std::string projectName);
    /// These replace the stored skeleton, and change nothing if a file is malformed.
    bool IngestSWCs(const std::vector<boost::filesystem::path>& paths, std::string projectName,
                    const ProjectIO::CoordinateFrame& frame);
    bool IngestSWCFromVaa3D(const boost::filesystem::path& path, const glm::vec3 volumeSize, std::string projectName);
    bool IngestHOCs(const std::vector<std::string>& paths, std::string projectName,
                    const ProjectIO::CoordinateFrame& frame);
    /// Replaces the skeleton in memory only, leaving it unchanged if the file cannot be read.
    bool ImportDragAndDroppedMouseLightJSON(std::string path);
    void ImportVoltageData();

    /// Hands this frame's skeleton, helper graph, traces and Sholl shells to the renderer.
    void Update(GeometryRenderer* renderer, BaseProject* project);

#ifndef SWIG
    /// For tests and the host's tools, which read what the skeleton holds.
    const SWCP::Graph& GetGraph() const { return m_skeleton.GetGraph(); }
    const std::map<int64_t, std::vector<int64_t>>& GetAdjacency() const { return m_skeleton.GetAdjacency(); }
    const SWCComponents& GetComponents() const { return m_skeleton.GetComponents(); }
    const std::vector<std::pair<int64_t, int64_t>>& GetEdgeIndices() const { return m_skeleton.GetEdgeIndices(); }
    const std::vector<TracePoint>& GetTempTrace() const { return m_tracing.GetTempTrace(); }
    const std::vector<int64_t>& GetTempTraceSegments() const { return m_tracing.GetTempTraceSegments(); }
    const std::vector<TracePoint>& GetOnTheFlyTrace() const { return m_tracing.GetOnTheFlyTrace(); }
    const std::vector<uint64_t>& GetHelperEdges() const { return m_tracing.GetHelperEdges(); }
    const HelperGraph& GetHelperGraph() const { return m_tracing.GetHelperGraph(); }
    /// The skeleton contracted to its roots, branch points and leaves, with their visits.
    const std::map<int64_t, ContractedNode>& GetContractedNodes() const { return m_proofreading.GetEntries(); }
    const std::vector<int64_t>& GetNodesToVisit() const { return m_proofreading.GetNodesToVisit(); }
    const std::vector<int64_t>& GetVisitHistory() const { return m_proofreading.GetVisitHistory(); }
    int GetShollSphereCount() const { return m_sholl.GetShellCount(); }
    float GetShollRadius() const { return m_sholl.GetStep(); }
    const std::vector<std::map<int, float>>& GetVoltages() const { return m_voltages; }
    float GetMinVoltage() const { return m_minVoltage; }
    float GetMaxVoltage() const { return m_maxVoltage; }
    bool GetHasVoltageData() const { return m_hasVoltageData; }
    const std::map<int64_t, int>& GetSectionMapping() const { return m_sectionMapping; }

    /// The Sholl table as `ComputeShollAnalysis` writes it, with CR LF line ends; empty without an origin component.
    std::string FormatShollTable(const std::string& units);
    /// Reads the voltage files of `folder`, one per vertex, named after the vertex.
    void ImportVoltageData(const boost::filesystem::path& folder);
    /// The proofread file's contents, and their replay.
    std::string FormatVisits() const;
    bool ReplayVisits(const std::string& document);
    /// The next branch point with an unvisited neighbour, or -1.
    int64_t NextNodeToVisit();
    /// `UndoLastVisit` without the file.
    bool TakeBackLastVisit();
    /// Numbers each vertex of each component as the SWC export does.
    std::map<int64_t, int64_t> NumberComponents();
#endif

private:
    void Attach(const ProjectServices& services) override;
    void Update(const FeatureFrame& frame) override;
    void DrawInBackground(GeometryRenderer& geometry) override;
    void Load(const ProjectIO::DBAccessor& database) override;
    void Unload() override;
    void RememberProjectScale();

    void ReplaceGraph(SWCP::Graph graph);
    glm::vec3 WorldToSkeleton(const glm::vec3& position) const;
    glm::vec3 SkeletonToWorld(const glm::vec3& position) const;
    glm::vec3 VoxelSize() const;
    void StoreVertex(const SWCP::Vertex& vertex);
    glm::vec3 DirectionToUnvisited(int64_t id, BaseProject* project);
    glm::vec3 HelperPosition(uint64_t index) const;

    BaseProject* m_project = nullptr;
    /// The project's scale as of the last update, for the drawing on a worker while the frame thread may move it.
    std::atomic<float> m_projectScale = 1;
    glm::mat4 m_transform{1.0f};
    SkeletonGraph m_skeleton;
    ShollAnalysis m_sholl{m_skeleton};
    ProofreadingWalk m_proofreading{m_skeleton};
    AssistedTracing m_tracing;
    std::mutex m_mutex;
    std::mutex m_workMutex;
    std::condition_variable m_workDone;
    int m_workCount = 0;
    // Set on the frame thread and read by the background fill.
    std::atomic<bool> m_visualizeHelperGraph = false;
    std::atomic<bool> m_visualizeAllHelperGraphEdges = true;
    float m_helperGraphRadius = 15;
    bool m_showSWC = true;
    bool m_loopControl;
    bool m_componentColoring;
    std::map<int64_t, int> m_sectionMapping;
    ProjectIO::DBAccessor m_db;
    bool m_hasVoltageData = false;
    std::vector<std::map<int, float>> m_voltages;
    float m_minVoltage = 0;
    float m_maxVoltage = 0;
    glm::vec3 m_hoveredNodePosition{0.0f};
    bool m_isNodeHovered = false;
    std::atomic<bool> m_isDirectLinkingEnabled = false; ///< Also read by path searches.
};
