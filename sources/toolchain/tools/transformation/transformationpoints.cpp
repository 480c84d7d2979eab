// The point-set modes of the transformation tool: placing and dragging points, drawing them, fitting them, and the
// cursor of manipulation.

#include "application/usergeometrysync.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/meshset/meshset.h"
#include "geometryrenderer/geometryrenderer.h"
#include "keyframes/keyframemanager.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "statesync/worldstate.h"
#include "toolchain/tool.h"
#include "toolchain/tools/common/tipcross.h"
#include "toolchain/tools/transformation/transformationtool.h"
#include "virtualdisplay/displayviews.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

namespace
{
/// The strength of the pulse that refuses a confirmation.
constexpr float k_refusalPulse = 2.0f;

constexpr glm::ivec4 k_firstColor(255, 0, 0, 255), k_secondColor(0, 0, 255, 255);
constexpr float k_markerSize = 0.0035f;
/// Within this distance of a point the tip touches it, in world units.
constexpr float k_touchDistance = 0.015f;

constexpr glm::ivec2 k_labelPixels(40, 20);
constexpr float k_labelPixelSize = 0.0012f;
constexpr float k_labelLift = 0.015f;
constexpr glm::ivec4 k_labelText(255, 255, 255, 255);
constexpr glm::vec4 k_labelBackground(0, 0, 0, 1);

// The box colours echo the markers: the attached volume, which receives the red first points, is
// dark red, and the loaded one, with the blue second points, dark blue.
constexpr glm::ivec4 k_attachedBoxColor(127, 0, 0, 255);
constexpr glm::ivec3 k_loadedBoxColor(0, 0, 127);
constexpr int k_currentBoxAlpha = 255, k_otherBoxAlpha = 25;
constexpr float k_boxDash = 0.1f, k_boxWidth = 0.005f;

// Along each direction a shaft runs 0.02 either side of the tip, and a cone carries on from there
// to 0.05, so a full arrow measures 0.1 from point to point.
constexpr float k_cursorArm = 0.02f, k_cursorReach = 0.05f, k_coneSize = 0.005f;
constexpr float k_cursorWidth = 0.001f, k_grabbingCursorWidth = 0.002f;
constexpr float k_halfSqrt2 = 0.70710677f;

// Drops the top byte and splits the rest: 0xFF3366CC gives (51, 102, 204). The argument is
// unsigned, so callers cast the signed setting and no sign bits are shifted in.
glm::ivec3 ColorOfArgb(uint32_t argb) { return glm::ivec3(argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF); }

glm::mat4 Identity() { return glm::mat4(1); }

// The 1 as fourth component lets the matrix's shift act on the point. The result's fourth
// component is dropped without a division, so the matrix must be affine.
glm::vec3 Apply(const glm::mat4& matrix, const glm::vec3& point) { return matrix * glm::vec4(point, 1); }

// Needs a volume with a transformation, which GetVolume guarantees for its results. The box is
// drawn in the volume's local coordinates, so the dash is converted too: on a volume shown at
// twice its size, 0.1 in the world becomes 0.05 locally, and the dashes keep their length in the
// world.
void DrawVolumeBox(const VoxelProject& volume, const glm::ivec4& color)
{
    const ITransformation& placement = *volume.GetTransformation();
    const auto [low, high] = placement.GetBounds();
    volume.GetGrFront()->DrawBox(nullptr, low, high, Identity(), placement.WorldToLocalLength(k_boxDash), k_boxWidth,
                                 color);
}

/// The pair's number, white on black, just above the point.
void DrawPairLabel(Core& core, int number, const glm::vec3& world)
{
    LabelTextureFactory* labels = core.GetLabelTextureFactory();
    if (!labels)
        return;
    const int style = TextEngine::GetInstance().GetFontStyleIndex("ScaleBar");
    const std::shared_ptr<ZR::Texture> texture =
        labels->GetTexture(ZR::Format(" %d ", number), k_labelText, k_labelBackground, style, k_labelPixels, false);
    if (!texture)
        return;
    GeometryRenderer& renderer = *core.GetGeometryRenderer();
    renderer.SetTexture(texture, k_labelPixels / 2);
    renderer.AddVertex(world + glm::vec3(0, 0, k_labelLift), k_labelPixelSize, glm::ivec4(0));
    renderer.CommitBillboards();
}

/// A cone from its apex to its base.
void AddCone(GeometryRenderer& renderer, const glm::vec3& apex, const glm::vec3& base, const glm::ivec3& color)
{
    renderer.AddVertexIntColor(apex, 0, color);
    renderer.AddVertexIntColor(base, k_coneSize, color);
    renderer.CommitCylinders();
}
} // namespace

// Placing

std::pair<VoxelProject*, VoxelProject*> TransformationTool::GetPointProjects() const
{
    // The first of the result receives the first points, the other the second points. Surfaces are
    // aligned within the current project, so both are the same there; two null pointers in
    // manipulation mode make the callers stop.
    switch (m_pointMode)
    {
    case PointMode::MeshPointSet:
        return {GetCore().GetCurrentProject(), GetCore().GetCurrentProject()};
    case PointMode::VolumePointSet:
        return {GetVolume(AttachedProject), GetVolume(LoadedProject)};
    case PointMode::Manipulation:
        break;
    }
    return {nullptr, nullptr};
}

// m_pointDragActive comes from the latest DrawPointPairs, so a press while the tip touches a point
// leaves the list alone and the point is dragged instead. Storing the point in its project's local
// coordinates keeps it on the same spot of the data when the project is moved or scaled.
void TransformationTool::PlacePoint()
{
    // A touch means a drag.
    if (m_pointDragActive || s_pointPairs.IsFull())
        return;
    const auto [first, second] = GetPointProjects();
    if (!first || !second)
        return;
    const VoxelProject& project = s_pointPairs.IsAwaitingSecondPoint() ? *second : *first;
    const glm::vec3 tip = GetControllerTipWorldPosition(m_tool->GetController());
    s_pointPairs.Place(project.GetTransformation()->WorldToLocal(tip));
}

/// Each placed point as a marker with its pair's number. The first point that the tip touches shows a cross instead,
/// and follows the tip while the trigger is held.
void TransformationTool::DrawPointPairs()
{
    const auto [first, second] = GetPointProjects();
    if (!first || !second)
        return;
    if (m_pointMode == PointMode::VolumePointSet)
    {
        DrawVolumeBox(*first, k_attachedBoxColor);
        DrawVolumeBox(*second, {k_loadedBoxColor, second->GetIsCurrent() ? k_currentBoxAlpha : k_otherBoxAlpha});
    }

    Core& core = GetCore();
    GeometryRenderer& renderer = *core.GetGeometryRenderer();
    UserGeometrySync* sync = core.GetUserGeometrySync();
    const ControllerPtr& controller = m_tool->GetController();
    const glm::vec3 tip = GetControllerTipWorldPosition(controller);
    const bool dragging = Hands::IsPressed(*controller, Controller::Trigger);
    const std::span<TransformationPointPair> entries = s_pointPairs.GetEntries();
    bool touched = false;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const bool isOpen = i + 1 == entries.size();
        for (const bool isSecond : {false, true})
        {
            glm::vec3& point = isSecond ? entries[i].second : entries[i].first;
            // The origin stands for a point not yet placed.
            if (point == glm::vec3(0) || (isOpen && isSecond && s_pointPairs.IsAwaitingSecondPoint()))
                continue;
            const ITransformation& placement = *(isSecond ? second : first)->GetTransformation();
            const glm::vec3 world = placement.LocalToWorld(point);
            const glm::ivec4 color = isSecond ? k_secondColor : k_firstColor;
            DrawPairLabel(core, int(i) + 1, world);
            // Tested in world units, so the reach does not depend on the project's scale. Once one
            // point is touched, the rest are drawn as plain markers, which keeps two close points
            // from being dragged together.
            if (!touched && glm::distance(tip, world) < k_touchDistance)
            {
                touched = true;
                renderer.DrawCross(sync, world, TipCross::k_halfLength, TipCross::k_width, color);
                if (dragging)
                    point = placement.WorldToLocal(tip);
                continue;
            }
            renderer.AddVertex(world, k_markerSize, color);
            if (sync)
                sync->RecordSpheres();
            renderer.CommitSpheres();
        }
    }
    // Read by PlacePoint at the next press; OnButtonUnpress and SetPointMode clear it in between.
    m_pointDragActive = touched;
}

// Fitting

bool TransformationTool::ApplyPointSet()
{
    // Each way out before the fit succeeds leaves the pairs, the mode and the transforms as they
    // were, so more points can be added and the fit tried again. On success the tool returns to
    // manipulation.
    VoxelProject* current = GetCore().GetCurrentProject();
    if (!current)
        return false;
    const auto refuse = [this] {
        m_tool->GetController()->SetHapticPulse(k_refusalPulse);
        return false;
    };
    // Four complete pairs plus the open entry make five entries, the smallest count that passes;
    // four entries hold only three complete pairs and are refused.
    if (m_pointMode == PointMode::Manipulation || !s_pointPairs.HasEnoughPairs())
        return refuse();

    const std::span<const TransformationPointPair> entries = s_pointPairs.GetEntries();
    // The open entry is left out, half placed or not.
    std::vector<TransformationPointPair> pairs(entries.begin(), entries.end() - 1);
    if (m_pointMode == PointMode::MeshPointSet)
    {
        const std::shared_ptr<MeshSet> set = current->GetMeshSetPtr();
        if (!set)
            return refuse();
        // The points were placed on the meshes as shown; the fit replaces the set's transform.
        const glm::mat4 toSet = glm::inverse(set->GetTransform());
        // Undoing the set's present transform takes the first points back to the meshes'
        // coordinates beneath it. With a set shifted by 1 along x, a point placed at x = 3 becomes
        // 2; if its partner is at 5, the fit must shift by 3, and that is the whole new transform,
        // not an addition to the old one.
        for (TransformationPointPair& pair : pairs)
            pair.first = Apply(toSet, pair.first);
        const std::optional<glm::mat4> fit = FitPointPairs(pairs);
        if (!fit)
            return refuse();
        set->SetTransform(*fit);
        set->SetTransformChanged(true);
    }
    else
    {
        VoxelProject *attached = GetVolume(AttachedProject), *loaded = GetVolume(LoadedProject);
        if (!attached || !loaded)
            return false;
        // Each volume has local coordinates of its own, so the pairs can be compared only after
        // both sides are taken to the world.
        for (TransformationPointPair& pair : pairs)
        {
            pair.first = attached->GetTransformation()->LocalToWorld(pair.first);
            pair.second = loaded->GetTransformation()->LocalToWorld(pair.second);
        }
        const std::optional<glm::mat4> fit = FitPointPairs(pairs);
        if (!fit)
            return refuse();
        // Both volumes become current, as on the wrist menu.
        const ZR::BasicEvents::GUIAction both{.action = "ToggleSelection", .argument = "2"};
        GetCore().GetEventManager()->Post(both, VirtualDisplay::GetMask(DisplayView::Wrist));
        ITransformation& placement = *attached->GetTransformation();
        // The fit is a correction in the world, so it goes on the left, after the present
        // placement: a volume at x = 1 with a fit that shifts by 2 ends at x = 3.
        placement.SetTransform(*fit * placement.GetTransform());
        attached->SetIsTransformationDirty(true);
    }
    s_pointPairs.TakeCompletePairs();
    SetPointMode(PointMode::Manipulation);
    return true;
}

// The mode decides what goes back: in volume mode both volumes' places in the room, in mesh mode
// both mesh sets' transforms, and in manipulation mode nothing. Single meshes keep their own
// transforms, which ResetSurfaces clears. The mode is changed last because the loop reads it.
void TransformationTool::ResetTransformation()
{
    if (!GetVolume(LoadedProject))
        return;
    for (size_t i = 0; i < k_grabProjectCount; ++i)
    {
        VoxelProject* volume = GetVolume(i);
        if (!volume)
            continue;
        if (m_pointMode == PointMode::VolumePointSet)
        {
            volume->ResetPositionInRoom();
            volume->SetIsTransformationDirty(true);
        }
        const std::shared_ptr<MeshSet> set = volume->GetMeshSetPtr();
        if (m_pointMode == PointMode::MeshPointSet && set)
        {
            set->SetTransform(Identity());
            set->SetTransformChanged(true);
        }
    }
    SetPointMode(PointMode::Manipulation);
}

// The cursor

/// Three double-headed arrows at the tip, one across each diagonal of the hand and one along its side.
void TransformationTool::DrawCursor(int user) const
{
    const ControllerPtr& controller = m_tool->GetController();
    const KeyFrameManager* keyFrames = GetCore().GetKeyFrameManager();
    // A user of -1 is the local one outside a session; only that cursor is hidden during a
    // capture.
    if (!controller || (user == -1 && keyFrames && keyFrames->GetIsCapturing()))
        return;
    if (m_pointMode != PointMode::Manipulation)
        return;

    const glm::vec3 centre = GetControllerTipWorldPosition(controller);
    const glm::mat3 axes = Hands::GetWorldPose(GetCore(), *controller);
    // Normalizing takes any scale out of the pose, so the arrows keep their size. The two
    // diagonals lie in the plane of the hand's y and z axes, at right angles to each other and to
    // x.
    const glm::vec3 x = glm::normalize(axes[0]), y = glm::normalize(axes[1]), z = glm::normalize(axes[2]);
    const glm::vec3 directions[] = {-(y + z) * k_halfSqrt2, x, (y - z) * k_halfSqrt2};
    const glm::ivec3 color = GetCursorColor(user);
    const float width = m_held.any() ? k_grabbingCursorWidth : k_cursorWidth;

    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    for (const glm::vec3& direction : directions)
    {
        renderer.AddVertexIntColor(centre - k_cursorArm * direction, width, color);
        renderer.AddVertexIntColor(centre + k_cursorArm * direction, width, color);
        renderer.CommitLines();
        AddCone(renderer, centre - k_cursorReach * direction, centre - k_cursorArm * direction, color);
        AddCone(renderer, centre + k_cursorReach * direction, centre + k_cursorArm * direction, color);
    }
}

/// The accent, brighter while grabbing; in a session, or for another user while a narration replays, that user's
/// colour; while a narration is recorded, the colour of this user's avatar.
glm::ivec3 TransformationTool::GetCursorColor(int user) const
{
    // Recording is tested first, so it outranks a session. The slot's range is checked before it
    // indexes userColors, and a user of -1 ends with the accent.
    const Core& core = GetCore();
    const NarrationPlayer* player = core.GetNarrationPlayer();
    const NarrationPlayer::State narration = player ? player->GetState() : NarrationPlayer::Idle;
    if (narration == NarrationPlayer::Recording)
        return ColorOfArgb(uint32_t(ConfigManager::GetIntVariable("avatarColorARGB")));

    const MultiplayerClient* client = core.GetMultiplayerClient();
    const bool isReplaying = narration == NarrationPlayer::Playing || narration == NarrationPlayer::Paused;
    const bool isConnected = client && client->GetState() == MultiplayerClient::Connected;
    if (user >= 0 && size_t(user) < StateSync::k_userSlotCount && (isConnected || isReplaying))
        return ColorOfArgb(uint32_t(core.GetWorldState()->Values().userColors[user]));
    return glm::ivec3(Hands::GetColor(m_held.any() ? "AccentBrightSolid" : "AccentSolid"));
}

void TransformationTool::DrawForRemoteUser(const RemoteUser& user) { DrawCursor(user.slot); }
