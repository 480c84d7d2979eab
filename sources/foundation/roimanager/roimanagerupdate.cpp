// What the region does each frame: it is drawn, and sent to or taken from the session.

#include "foundation/roimanager/roimanager.h"

#include "configsettings/configmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/records/maskstroke.h"
#include "foundation/roimanager/regions/regionbox.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationstatus.h"
#include "projectfileio/project.h"
#include "projects/baseproject.h"
#include "projects/projecthost.h"
#include "projects/voxelproject/projectentries.h"
#include "statesync/worldstate.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

namespace
{
constexpr glm::ivec3 k_unlockedColor{158, 43, 17};
constexpr glm::ivec3 k_lockedColor{10, 160, 10};
constexpr glm::ivec3 k_highlightColor{25, 235, 15};
constexpr glm::ivec4 k_black{0, 0, 0, 255};
constexpr int k_leaderAlpha = 100;

constexpr float k_solid = -1;
constexpr float k_lineWidth = 0.002f;
constexpr float k_leaderWidth = 0.0008f;
constexpr float k_handleRadius = 0.005f;
constexpr float k_highlightedHandleRadius = 0.0075f;
constexpr float k_labelPixelSize = 0.0012f;
constexpr float k_labelDistance = 0.05f; ///< As a fraction of the box.
constexpr glm::ivec2 k_labelMargin{16, 0};

// This puts one vertex in the current batch and does not commit it, so DrawBox can gather the
// handles of corners and edges and draw them together with one CommitSpheres.
void AddHandle(GeometryRenderer& renderer, const glm::vec3& position, bool isHighlighted)
{
    renderer.AddVertex(position, isHighlighted ? k_highlightedHandleRadius : k_handleRadius,
                       {isHighlighted ? k_highlightColor : k_unlockedColor, 255});
}

void DrawLabel(LabelTextureFactory& labels, GeometryRenderer& renderer, const std::string& text,
               const glm::vec3& position)
{
    TextEngine& engine = TextEngine::GetInstance();
    const int style = engine.GetFontStyleIndex("ScaleBar");
    // The margin widens the whole texture, so text measuring 100 by 20 gets a texture of 116 by
    // 20, and the billboard is given half of that, 58 by 10.
    const glm::ivec2 size = engine.GetTextSize(text, glm::ivec4(255), style) + k_labelMargin;

    renderer.AddVertex(position, k_labelPixelSize, k_black);
    renderer.SetTexture(labels.GetTexture(text, glm::ivec4(255), {0, 0, 0, 1}, style, size, false), size / 2);
    renderer.CommitBillboards();
}
} // namespace

// The order of steps matters here. The box is drawn as it stands, then a local change is sent or a
// shared one is taken in, and the volume is restricted last so that it already uses the newest
// box.
void ROIManager::Update(GeometryRenderer* renderer, BaseProject* project)
{
    // Tasks waiting for the main thread run before the null test, so they still finish while no
    // project is open.
    m_taskManager->ProcessMainThreadTasks();
    if (!project || !renderer)
        return;

    // DrawBox refills both lists. While the box is not drawn they stay empty, which is why the
    // highlighted indices are set to -1 in that case: an older index would point past the end.
    m_corners.clear();
    m_edges.clear();
    // A film shows the data, not the tools that shape it.
    if (m_showRoi && m_drawBoundingBox && !m_host->IsCapturingKeyFrames())
        DrawBox(*renderer, *project);
    else
        m_highlightedCornerIndex = m_highlightedEdgeIndex = -1;

    // A pending local change takes precedence. The frame that sends it takes nothing in, so an
    // older shared box cannot overwrite the edit before the session has it.
    if (m_performRoi)
    {
        SendToSession(*project);
    }
    else if (m_session.world->m_isDirty && IsFollowingWorldState(*m_session.client, *m_narration))
    {
        // Masks come before the box because ReceiveBox drops the queued strokes when the region is
        // being unlocked, and that must include strokes queued by this very call.
        ReceiveMasks(*project->GetDVR().lock());
        ReceiveBox(*project);
    }

    // ReceiveBox may have changed m_showRoi a moment ago, so the flag is read again here and not
    // remembered from the drawing above.
    if (m_showRoi)
        RestrictVolumeToBox(*project);
}

void ROIManager::DrawBox(GeometryRenderer& renderer, BaseProject& project)
{
    renderer.DrawBox(nullptr, m_box.first, m_box.second, glm::mat4(1), k_solid, k_lineWidth,
                     {m_locked ? k_lockedColor : k_unlockedColor, 255});

    // Corners and edges are stored in index order even when no handles are drawn, so
    // m_highlightedCornerIndex and m_highlightedEdgeIndex can be compared directly with positions
    // in these lists.
    for (int index = 0; index < RegionBox::k_cornerCount; ++index)
        m_corners.push_back(RegionBox::GetCorner(m_box, index));
    for (int index = 0; index < RegionBox::k_edgeCount; ++index)
        m_edges.push_back(RegionBox::GetEdge(m_box, index));

    // A locked box shows its outline without handles, unless resizing for the mask octree is
    // enabled.
    if (!m_locked || m_enableResizingForMaskOctree)
    {
        for (int index = 0; index < RegionBox::k_cornerCount; ++index)
            AddHandle(renderer, m_corners[index], index == m_highlightedCornerIndex);
        for (int index = 0; index < RegionBox::k_edgeCount; ++index)
            AddHandle(renderer, RegionBox::GetMidpoint(m_edges[index]), index == m_highlightedEdgeIndex);
        renderer.CommitSpheres();
    }

    if (ConfigManager::GetBoolVariable("roiShowDimensions"))
        DrawDimensionBillboard(m_labels, &renderer, &project);
}

void ROIManager::DrawDimensionBillboard(LabelTextureFactory* labels, GeometryRenderer* renderer, BaseProject* project)
{
    if (!labels || !renderer || !project)
        return;

    const glm::vec3 dimensions = GetROIDimensions();
    // This is the distance of the box's first corner from that of the volume, counted in voxels
    // and starting at one. With a voxel size of 0.01, a corner 0.5 inside the volume is at slice
    // 0.5 / 0.01 + 1 = 51.
    const glm::vec3 slice =
        (m_box.first - project->GetTransformation()->GetBounds().first) / project->GetProjectFile().GetVoxelSize() +
        1.0f;
    const glm::ivec4 leaderColor(m_locked ? k_lockedColor : k_unlockedColor, k_leaderAlpha);

    for (int axis = 0; axis < 3; ++axis)
    {
        // The anchor is the middle of the box edge that leaves the first corner along this axis,
        // and the label stands off from it diagonally by 5% of each dimension. For a box from the
        // origin with dimensions (2, 4, 6), axis 1 has its anchor at (0, 2, 0) and its label at
        // (-0.1, 1.8, -0.3).
        glm::vec3 anchor = m_box.first;
        anchor[axis] += dimensions[axis] / 2;
        const glm::vec3 position = anchor - dimensions * k_labelDistance;

        // The axis being sliced shows its slice number in place of its length; the other axes show
        // the length with the project's unit.
        DrawLabel(*labels, *renderer,
                  axis == GetSliceAxis() ? ZR::Format("Slice %.2f", slice[axis])
                                         : ZR::Format("%.2f %s", dimensions[axis], project->GetProjectUnit().c_str()),
                  position);
        renderer->AddVertex(position, k_leaderWidth, leaderColor);
        renderer->AddVertex(anchor, k_leaderWidth, leaderColor);
        renderer->CommitLines();
    }
}

void ROIManager::ApplyRoiToMeshes(BaseProject& project) const
{
    // A hidden region is passed on as two zero corners, the same zero box that ReceiveBox reads as
    // no region. A project without meshes is left alone.
    if (const std::shared_ptr<MeshSet> meshes = project.GetMeshSetPtr())
        meshes->ApplyRoiVisibility(m_showRoi ? m_box.first : glm::vec3(0), m_showRoi ? m_box.second : glm::vec3(0));
}

// The session

void ROIManager::SendToSession(BaseProject& project)
{
    m_session.client->UpdateROI(m_box, false, false);
    ProjectEntries(project).SetVariant(project.GetRenderSchemes()->GetCurrentRender()->GetActiveVariant());
    ApplyRoiToMeshes(project);
    // Clearing the request makes each change go out once and lets the next frame receive again.
    // The key frame is updated after the session has been given the new box.
    m_performRoi = false;
    UpdateKeyFrame();
}

void ROIManager::UpdateKeyFrame() { m_host->UpdateWorldStateKeyFrame(); }

void ROIManager::ReceiveMasks(DenseVoxelRenderer& dvr) const
{
    StateSync::WorldState& world = *m_session.world;
    dvr.SetUseBitMasks(world.Values().roiLocked && world.Values().overlapMasks);
    dvr.SetFillCarved(world.Values().isShowingMasks);

    // The strokes are copied out of the slot, so emptying it below does not disturb the loop.
    // Without the emptying, the next call would queue the same strokes again.
    const std::vector<MaskStroke> strokes = world.m_buffer.GetSlot(StateSync::Sections::MaskStrokes);
    for (const MaskStroke& stroke : strokes)
        dvr.QueueStroke(stroke);
    if (!strokes.empty())
        world.m_buffer.SetSlot(StateSync::Sections::MaskStrokes, {});
}

void ROIManager::ReceiveBox(BaseProject& project)
{
    const StateSync::WorldValues& values = m_session.world->Values();
    const aabbf shared(values.roi[0], values.roi[1]);
    const bool isSharedLocked = values.roiLocked;

    if (shared == m_box)
    {
        m_locked = isSharedLocked;
    }
    else
    {
        // This compares the old lock with the shared one, so it has to be worked out before the
        // calls below change the manager's state.
        const bool isUnlocking = m_locked && !isSharedLocked;
        if (isUnlocking)
        {
            // ID 0 means that no region is selected, as the test further down shows.
            SelectRoiByID(0);
            project.GetDVR().lock()->ClearQueuedStrokes();
        }
        SetRoiBB(shared.first, shared.second, !isUnlocking && !RegionBox::IsZero(shared));
        ApplyRoiToMeshes(project);
    }

    SetIsRoiDrawn(!RegionBox::IsZero(shared));
    // A selection must not outlast the region it belongs to, so it is dropped once nothing is
    // drawn.
    if (m_selectedRoiID != 0 && !m_isRoiDrawn)
        SelectRoiByID(0);
    // A box whose two corners coincide has no extent and counts as hidden. Update reads this flag
    // straight afterwards.
    m_showRoi = m_box.first != m_box.second;
}
