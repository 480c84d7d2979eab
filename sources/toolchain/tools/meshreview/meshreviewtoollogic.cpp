/*
 * Runs a review of the current project's meshes from the hand: radial actions grade or skip the
 * current tag, and trigger strokes add or erase markers on it. Each entry point asks GetReview for
 * the state of the moment and does no review work without one. A press starts a stroke, Update
 * places markers while it lasts, and EndStroke commits it, whether the trigger is let go, the tool
 * is put away or Update finds the trigger no longer pressed. Targets and stored positions are in
 * the mesh set's model coordinates, while the eraser's reach is measured in the room.
 */
#include "toolchain/tools/meshreview/meshreviewtoollogic.h"

#include "application/usergeometrysync.h"
#include "core.h"
#include "foundation/meshset/meshreviewpointmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/meshtools.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/common/tipcross.h"
#include "toolchain/tools/meshreview/meshreviewtoolscene.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <glm/geometric.hpp>

namespace
{
using Radial = RadialMenuComponent;

const bool k_registered = ToolchainRegistry::Register<MeshReviewToolLogic>("MeshReviewToolLogic");

// Must keep the order of the Icon enum, which indexes the loaded textures: GoodIcon is 0 and takes
// checkMark.pvr, UndoIcon is 3 and takes the last file.
constexpr const char* k_iconFiles[] = {"checkMark.pvr", "x.pvr", "skip.pvr", "Transformation_ResetMesh.pvr"};

/// Markers of a stroke lie this far apart in the room, whatever the zoom.
constexpr float k_markerSpacing = 0.025f;
/// The eraser takes a marker this near in the room.
constexpr float k_eraseReach = 0.02f;
constexpr float k_pulse = 1.0f;

constexpr glm::ivec4 k_eraserColor(255, 0, 0, 255);

constexpr const char* k_hint = "Please enable Mesh Review to use this tool";
constexpr glm::ivec2 k_hintSize(250, 20);
constexpr float k_hintPixel = 0.0012f;
constexpr glm::ivec4 k_hintColor(255, 0, 0, 255);

/// The review menu hears these groups; the hands' menus do not.
constexpr uint8_t k_reviewMenuEvents = 2 | 4;
} // namespace

// What one call needs of a running review. It is fetched anew by each caller and not kept between
// frames, since the project and the point manager are plain pointers; only the set is held by
// shared ownership. An empty one converts to false.
struct MeshReviewToolLogic::Review
{
    VoxelProject* project = nullptr;
    std::shared_ptr<MeshSet> set;
    MeshReviewPointManager* points = nullptr;

    explicit operator bool() const { return points != nullptr; }
    // The 1 as fourth component makes the transform's translation count, as it must for a
    // position.
    glm::vec3 ToWorld(const glm::vec3& model) const { return set->GetWorldTransform() * glm::vec4(model, 1); }
};

/// Where the hand points this frame, in the room and in the mesh set's model coordinates.
struct MeshReviewToolLogic::Pointing
{
    glm::vec3 tipWorld{0};
    glm::vec3 tipModel{0};
    glm::vec3 direction{0}; ///< The hand's pointing direction in model coordinates, of unit length.
};

MeshReviewToolLogic::~MeshReviewToolLogic() = default;

void MeshReviewToolLogic::Init(const pugi::xml_node&)
{
    m_laserMode = false;
    LoadIcons(m_icons, k_iconFiles);
    Radial* radial = m_tool->GetComponent<Radial>();
    // Without a radial menu the trigger's strokes still work; only the four actions are missing.
    if (!radial)
        return;
    radial->SetItem(Radial::Up, m_icons[SkipIcon], "Skip", [this] { Skip(); });
    radial->SetItem(Radial::Down, m_icons[UndoIcon], "Undo", [this] { UndoStroke(); });
    radial->SetItem(Radial::Left, m_icons[BadIcon], "Bad", [this] { Grade(MeshTag::Bad); });
    radial->SetItem(Radial::Right, m_icons[GoodIcon], "Good", [this] { Grade(MeshTag::Good); });
    radial->SetLabel(Radial::Centre, "Cancel");
}

MeshReviewToolLogic::Review MeshReviewToolLogic::GetReview() const
{
    // Review mode is the switch: a project with a mesh set still yields an empty Review until that
    // mode is set on the set.
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project || !project->GetMeshSetPtr() || !project->GetMeshSetPtr()->IsReviewMode())
        return {};
    return {project, project->GetMeshSetPtr(), project->GetMeshReviewPointManager()};
}

int MeshReviewToolLogic::GetColor() const
{
    const MeshReviewToolScene* scene = m_tool->GetComponent<MeshReviewToolScene>();
    return scene ? scene->GetColorIndex() : 0;
}

bool MeshReviewToolLogic::IsDisabled() const { return MeshTools::HasNoMeshes(GetCore().GetCurrentProject()); }

// Radial actions

void MeshReviewToolLogic::Grade(int grade)
{
    if (const Review review = GetReview())
    {
        // The grade has to be set before the selection moves on, or it would land on the next tag
        // instead of the one just judged.
        review.set->SetCurrentGrade(grade);
        review.set->SelectNextUngraded();
        AnnounceChange(review);
    }
}

void MeshReviewToolLogic::Skip()
{
    if (const Review review = GetReview())
    {
        review.set->SelectNextUngraded();
        AnnounceChange(review);
    }
}

void MeshReviewToolLogic::UndoStroke()
{
    // Takes markers back from the current tag only. The selection stays where it is, and unlike
    // Grade and Skip this posts no event.
    if (const Review review = GetReview())
        review.points->UndoStroke(review.set->GetCurrentMesh(), review.project);
}

void MeshReviewToolLogic::AnnounceChange(const Review& review) const
{
    GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIAction{.action = "meshReview_update", .isClick = false},
                                      k_reviewMenuEvents);
    review.points->SetModified(true);
}

// Strokes

bool MeshReviewToolLogic::OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    const Review review = GetReview();
    // The press is claimed only if a stroke really starts; other buttons, and a trigger without a
    // review, return false.
    if (button != Controller::Trigger || !review || !controller)
        return false;
    // The first marker goes down once the hand has moved a marker's spacing.
    m_lastPlacedPosition =
        glm::inverse(review.set->GetWorldTransform()) * glm::vec4(GetControllerTipWorldPosition(controller), 1);
    m_isDrawing = true;
    return true;
}

bool MeshReviewToolLogic::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    const Review review = GetReview();
    if (button != Controller::Trigger || !review)
        return false;
    EndStroke(review, GetPointing(review));
    return true;
}

void MeshReviewToolLogic::OnPutAway()
{
    // Commits a stroke still open when the tool goes away, so its markers are not left
    // uncommitted. The flag is cleared below in any case, for the review may have ended during the
    // stroke.
    if (const Review review = GetReview(); review && m_isDrawing)
        EndStroke(review, GetPointing(review));
    m_isDrawing = false;
}

MeshReviewToolLogic::Pointing MeshReviewToolLogic::GetPointing(const Review& review)
{
    // Without a controller everything stays zero, so callers that need a real position have to
    // check for the controller first.
    Pointing pointing;
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller)
        return pointing;
    const glm::mat4 toModel = glm::inverse(review.set->GetWorldTransform());
    const Hands::Ray ray = Hands::GetPointerRay(GetCore(), *controller);
    pointing.tipWorld = GetControllerTipWorldPosition(controller);
    pointing.tipModel = toModel * glm::vec4(pointing.tipWorld, 1);
    // The 3x3 part leaves out the translation, which means nothing to a direction. The inverse
    // also carries the zoom, so the length must be restored: with a world scale of 2 a unit vector
    // comes out 0.5 long before it is normalised.
    pointing.direction = glm::normalize(glm::mat3(toModel) * ray.direction);
    return pointing;
}

std::optional<glm::vec3> MeshReviewToolLogic::GetTarget(const Pointing& pointing) const
{
    // In laser mode this is the hit that Update stored, which is empty when the beam meets no
    // mesh; the tip is never used in its place.
    return m_laserMode ? m_laserHit : std::optional(pointing.tipModel);
}

void MeshReviewToolLogic::PlaceAlongStroke(const Review& review, const Pointing& pointing)
{
    const int color = GetColor();
    const std::optional<glm::vec3> target = GetTarget(pointing);
    // The eraser leaves nothing along the way; it acts once, in EndStroke.
    if (color == MeshReviewToolScene::k_eraser || !target)
        return;
    // Turns the room distance into model units, in which both positions are kept: at a scale of 2
    // the spacing is 0.025 / 2 = 0.0125, at 0.5 it is 0.05.
    const float spacing = k_markerSpacing / review.project->GetTransformation()->GetScale();
    if (glm::distance(*target, m_lastPlacedPosition) <= spacing)
        return;
    // Places at most one marker per call, so a hand that moves several spacings within one frame
    // leaves a wider gap rather than a row of markers.
    review.points->AddPoint(*target, pointing.direction, color, review.set->GetCurrentMesh());
    m_lastPlacedPosition = *target;
    if (const ControllerPtr& controller = m_tool->GetController())
        controller->SetHapticPulse(k_pulse);
}

void MeshReviewToolLogic::EndStroke(const Review& review, const Pointing& pointing)
{
    // Cleared before the tag is looked at, so that a stroke ends even if no tag is current any
    // more.
    m_isDrawing = false;
    const std::shared_ptr<MeshTag> tag = review.set->GetCurrentMesh();
    if (!tag)
        return;
    review.points->CommitStroke(tag);
    // Erasing goes by the target at the moment of release and takes at most one marker.
    if (GetColor() == MeshReviewToolScene::k_eraser)
        if (const std::optional<glm::vec3> target = GetTarget(pointing))
            EraseNear(review, *target);
}

void MeshReviewToolLogic::EraseNear(const Review& review, const glm::vec3& position)
{
    const MeshReviewPointManager::ReviewPoint nearest = review.points->FindNearestPoint(position, review.project);
    // Both ends are taken to world space before measuring, which keeps the reach at 0.02 in the
    // room at any zoom. A negative id is treated as no marker found.
    if (nearest.id >= 0 && glm::distance(review.ToWorld(nearest.position), review.ToWorld(position)) < k_eraseReach)
        review.points->RemovePoint(nearest, review.project);
}

// Each frame

void MeshReviewToolLogic::Update(float)
{
    const ControllerPtr& controller = m_tool->GetController();
    const Review review = GetReview();
    if (!controller || !GetCore().GetCurrentProject())
        return;
    if (!review)
        return DrawHint();
    if (!review.set->GetCurrentMesh())
        return;

    // The order from here on matters: the laser hit is renewed before PlaceAlongStroke and
    // DrawCursor read it through GetTarget, and the stroke is ended last, so that this frame's
    // marker is still part of it.
    const Pointing pointing = GetPointing(review);
    if (m_laserMode)
    {
        const auto hit = MeshTools::Aim(*m_tool, *review.set, MeshReviewPointManager::GetColor(GetColor()), true);
        // Dropped first, so that a beam that now misses does not go on marking at the last frame's
        // hit.
        m_laserHit.reset();
        if (hit && hit->mesh)
            m_laserHit = glm::inverse(review.set->GetWorldTransform()) * glm::vec4(hit->ray.At(hit->distance), 1);
    }
    if (m_isDrawing)
        PlaceAlongStroke(review, pointing);
    DrawCursor(review, pointing);
    // A release that went to another component, or was lost, still ends the stroke.
    if (m_isDrawing && !Hands::IsPressed(*controller, Controller::Trigger))
        EndStroke(review, pointing);
}

void MeshReviewToolLogic::DrawHint() const
{
    Core& core = GetCore();
    TextEngine& engine = TextEngine::GetInstance();
    const int style = engine.GetFontStyleIndex("ScaleBar");
    GeometryRenderer& renderer = *core.GetGeometryRenderer();
    renderer.SetTexture(core.GetLabelTextureFactory()->GetTexture(k_hint, glm::ivec4(255), glm::vec4(0, 0, 0, 1), style,
                                                                  k_hintSize, false),
                        k_hintSize, k_hintSize / 2);
    renderer.AddVertex(GetControllerTipWorldPosition(m_tool->GetController()), k_hintPixel, k_hintColor);
    renderer.CommitBillboards();
}

void MeshReviewToolLogic::DrawCursor(const Review& review, const Pointing& pointing) const
{
    const std::optional<glm::vec3> target = GetTarget(pointing);
    if (!target)
        return;
    Core& core = GetCore();
    GeometryRenderer& renderer = *core.GetGeometryRenderer();
    const glm::vec3 cursor = review.ToWorld(*target);
    const int color = GetColor();
    if (color != MeshReviewToolScene::k_eraser)
    {
        // The cursor has the size and colour of a marker, and so previews what the stroke would
        // leave.
        renderer.AddVertex(cursor, MeshReviewPointManager::GetPointSize(),
                           glm::ivec4(MeshReviewPointManager::GetColor(color), 255));
        core.GetUserGeometrySync()->RecordPoints();
        renderer.CommitPoints();
        return;
    }

    // The eraser, and the marker that letting go would take.
    UserGeometrySync* sync = core.GetUserGeometrySync();
    renderer.DrawCross(sync, cursor, TipCross::k_halfLength, TipCross::k_width, k_eraserColor);
    const MeshReviewPointManager::ReviewPoint nearest = review.points->FindNearestPoint(*target, review.project);
    // This is the test that EraseNear makes. The two have to change together, or the second cross
    // would point out a marker that the release does not remove.
    if (nearest.id >= 0 && glm::distance(review.ToWorld(nearest.position), cursor) < k_eraseReach)
        renderer.DrawCross(sync, review.ToWorld(nearest.position), TipCross::k_halfLength, TipCross::k_width,
                           k_eraserColor);
}
