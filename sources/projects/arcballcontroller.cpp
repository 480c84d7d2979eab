/*
 * Turns mouse and key events into rotation and zoom of the current project, or into movement of
 * its cut plane while left shift is held. A right-button drag rotates: the press starts it, moves
 * turn the project or the plane's normal, and the release ends it. Scroll and key events only
 * change members, which `Update` then applies to the project, so it has to be called regularly.
 * The plane lives in the controller and is handed to the project, and its plane list to the
 * multiplayer client, on each update in cut-plane mode.
 */
#include "projects/arcballcontroller.h"

#include "core.h"
#include "foundation/meshset/meshset.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/voxelproject/voxelproject.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

using namespace ZR::BasicEvents;

namespace
{
constexpr float k_zoomIn = 1.02f;
constexpr float k_zoomOut = 0.98f;
// A fraction of the plane's reach, so 50 steps lead from the centre to either end.
constexpr float k_planeStep = 0.02f;
/// Just over the square root of 3, so that the plane can clear every corner of the volume.
constexpr float k_planeReach = 1.733f;

/// The point under the cursor, in view space, on a unit ball that spans the window's shorter side.
glm::vec3 ArcballVector(const OnMouseMoveEvent& cursor)
{
    const glm::vec2 window(cursor.width, cursor.height);
    // Flips y to point up and puts the origin in the centre. In an 800 × 600 window the cursor at
    // (700, 300) gives (600, 0), which becomes (1, 0) on the disc and the rim point (1, 0, 0) on
    // the ball.
    const glm::vec2 fromCentre = 2.0f * glm::vec2(cursor.x, window.y - cursor.y) - window;
    const glm::vec2 onDisc = glm::clamp(fromCentre / std::min(window.x, window.y), -1.0f, 1.0f);
    // Outside the disc the root would be of a negative number: (1, 1) gives 1 - 2. The `max` makes
    // z 0 there, and normalising pulls the point back to the rim.
    return glm::normalize(glm::vec3(onDisc, std::sqrt(std::max(1 - glm::dot(onDisc, onDisc), 0.0f))));
}

glm::mat4 RotationBetween(const glm::vec3& from, const glm::vec3& to)
{
    const glm::vec3 axis = glm::cross(from, to);
    const float length = glm::length(axis);
    // Directions that are parallel or opposite have no axis, and dividing by the length would give
    // NaN. The negated comparison also sends a NaN length here.
    if (!(length > 0))
        return glm::mat4(1);
    // Length and dot product are the sine and cosine of the angle, both scaled by the lengths of
    // the two vectors, so these need not be unit vectors.
    return glm::rotate(glm::mat4(1), std::atan2(length, glm::dot(from, to)), axis / length);
}

/// About the vertical; 0 if either direction is vertical itself.
float TurnBetween(const glm::vec2& from, const glm::vec2& to)
{
    if (from == glm::vec2(0) || to == glm::vec2(0))
        return 0;
    // May differ from the shortest turn by a full circle: from 170° to -170° gives -340°, which
    // ends in the same direction as 20°.
    return std::atan2(to.y, to.x) - std::atan2(from.y, from.x);
}
} // namespace

ArcballController::ArcballController(Core* core) : m_core(core)
{
    ZR::EventManager& events = *core->GetEventManager();
    events.Subscribe<OnKeyEvent>(this);
    events.Subscribe<OnScrollEvent>(this);
    events.Subscribe<OnMouseButtonEvent>(this);
    events.Subscribe<OnMouseMoveEvent>(this);
}

VoxelProject* ArcballController::GetTarget() const { return m_isDisabled ? nullptr : m_core->GetCurrentProject(); }

void ArcballController::SetDisabled(bool disabled)
{
    m_isDisabled = disabled;
    // `Update` does not look at `m_isDisabled`, so the plane would go on being updated if the mode
    // stayed on.
    if (disabled)
        m_isCutPlaneMode = false;
}

void ArcballController::Update()
{
    VoxelProject* project = m_core->GetCurrentProject();
    if (!project)
        return;

    if (m_isCutPlaneMode)
        UpdateCutPlane(*project);

    // Taking the value out applies each zoom once. Of several scroll steps between two updates,
    // the last one counts.
    if (const std::optional<float> zoom = std::exchange(m_pendingZoom, std::nullopt))
    {
        ITransformation& placement = *project->GetTransformation();
        placement.SetScale(placement.GetScale() * *zoom);
        project->SetIsTransformationDirty(true);
    }
}

void ArcballController::EventReceiver_OnEvent(const OnKeyEvent& event)
{
    const bool pressed = event.action == ZR::ACTION_PRESSED;
    if (!GetTarget())
    {
        m_isCutPlaneMode = false;
    }
    else if (event.key == ZR::KEY_LEFT_SHIFT && (pressed || event.action == ZR::ACTION_RELEASED))
    {
        m_isCutPlaneMode = pressed;
    }
    else if (event.key == ZR::KEY_SPACE && pressed && m_isCutPlaneMode)
    {
        // Negating both leaves the plane where it is and swaps its sides.
        m_plane.normal = -m_plane.normal;
        m_plane.offset = -m_plane.offset;
    }
}

void ArcballController::EventReceiver_OnEvent(const OnScrollEvent& event)
{
    if (m_isDisabled)
        return;

    // Gathers the small deltas of fine-grained wheels: three of 0.4 make one step. The rest is
    // dropped, and a delta of 3 is also a single step, in the direction of the latest event.
    m_scrollAccumulator += event.delta;
    if (std::abs(m_scrollAccumulator) < 1)
        return;

    m_scrollAccumulator = 0;
    const bool up = event.delta > 0;
    if (m_isCutPlaneMode)
        m_plane.offset = std::clamp(m_plane.offset + (up ? k_planeStep : -k_planeStep), -1.0f, 1.0f);
    else
        m_pendingZoom = up ? k_zoomIn : k_zoomOut;
}

void ArcballController::EventReceiver_OnEvent(const OnMouseButtonEvent& event)
{
    const VoxelProject* project = GetTarget();
    const bool isRight = event.button == ZR::MOUSE_RIGHT;
    // Without a target, any button event ends the drag, so the camera does not stay in look-at
    // mode after the controller is disabled or the project is gone.
    if (!project || (isRight && event.action == ZR::ACTION_RELEASED))
        EndDrag();
    else if (isRight && event.action == ZR::ACTION_PRESSED)
        BeginDrag(*project);
}

void ArcballController::BeginDrag(const VoxelProject& project)
{
    m_isRotating = true;

    ZR::Camera& camera = *m_core->GetCamera();
    // Must be read before `LookAt` changes it: the world is then turned by the horizontal angle
    // between the old and the new direction.
    const glm::vec3 direction = camera.GetDirection();
    camera.SetLookAtMode(true);
    camera.LookAt(project.GetTransformation()->LocalToWorld(glm::vec3(0)));

    ZR::VRWorldTransform& world = *m_core->GetVRWorldTransform();
    world.SetRotation(world.GetRotation() + TurnBetween(direction, camera.GetDirection()));
}

void ArcballController::EndDrag()
{
    // May be called without a drag. Look-at mode is switched off only if `BeginDrag` had switched
    // it on.
    if (std::exchange(m_isRotating, false))
        m_core->GetCamera()->SetLookAtMode(false);
    m_lastArcballVector.reset();
}

void ArcballController::EventReceiver_OnEvent(const OnMouseMoveEvent& event)
{
    VoxelProject* project = GetTarget();
    if (!project || !m_isRotating || event.width <= 0 || event.height <= 0)
        return;

    const glm::vec3 current = ArcballVector(event);
    // The first move of a drag only records where it starts, since there is no earlier point to
    // turn from.
    const std::optional<glm::vec3> previous = std::exchange(m_lastArcballVector, current);
    if (!previous)
        return;

    ITransformation& placement = *project->GetTransformation();
    // Takes both ball points from view space into the project's own axes, so that the turn follows
    // the cursor whichever way camera and project face.
    const glm::mat3 viewToLocal =
        glm::inverse(glm::mat3(m_core->GetCamera()->GetViewMatrix() * placement.GetRotation()));
    const glm::mat4 turn = RotationBetween(viewToLocal * *previous, viewToLocal * current);
    if (m_isCutPlaneMode)
    {
        // The offset stays, so the plane swings about the project's local origin at a constant
        // distance.
        m_plane.normal = glm::mat3(turn) * m_plane.normal;
    }
    else
    {
        placement.Rotate(turn);
        project->SetIsTransformationDirty(true);
    }
}

void ArcballController::UpdateCutPlane(VoxelProject& project)
{
    // The plane may still be set from another project, so one that has no configuration yet starts
    // from the default.
    if (!project.HasOnScreenCutPlaneConfig())
    {
        m_plane = {};
        project.SetHasOnScreenCutPlaneConfig(true);
    }
    glm::vec3 corner = project.GetTransformation()->GetBounds().second;
    // Zero bounds mean that the meshes have to give the size, by whichever of their corners lies
    // farther from the origin. If there are none either, the reach is 0 and the plane stays at the
    // origin.
    if (corner == glm::vec3(0) && project.GetMeshSetPtr())
    {
        const MeshBox meshes = project.GetMeshSetPtr()->GetBoundingBox();
        corner = glm::abs(glm::length(meshes.min) > glm::length(meshes.max) ? meshes.min : meshes.max);
    }
    // Needed by the two calls below, which scale the offset with it: a corner of (2, 1, 1) gives a
    // reach of 3.466, and offset 0.5 then means 1.733.
    m_plane.reach = std::max({corner.x, corner.y, corner.z}) * k_planeReach;

    DrawCutPlaneHandle(project);
    project.SetCutPlaneObject({m_plane.normal, m_plane.offset * m_plane.reach}, true);
    std::vector<glm::vec4> planes = project.GetPlaneList();
    m_core->GetMultiplayerClient()->UpdateCutplanes(planes);
}

void ArcballController::DrawCutPlaneHandle(const VoxelProject& project) const
{
    constexpr float k_length = 0.15f;
    constexpr float k_tipSize = 0.001f;
    constexpr float k_knobSize = 0.05f;
    constexpr glm::ivec4 k_stemColor{38, 77, 94, 255};
    constexpr glm::ivec4 k_knobColor{76, 157, 189, 255};

    const ITransformation& placement = *project.GetTransformation();
    // The point of the plane nearest the local origin, as the plane holds the points where normal
    // · p + distance is 0.
    const glm::vec3 tip = placement.LocalToWorld(-m_plane.normal * m_plane.offset * m_plane.reach);
    // Only the rotation is applied to the normal, so the stem keeps its length in the world
    // however far the project is zoomed.
    const glm::vec3 knob = tip - k_length * (glm::mat3(placement.GetRotation()) * m_plane.normal);

    GeometryRenderer& renderer = *m_core->GetGeometryRenderer();
    renderer.AddVertex(tip, k_tipSize, k_stemColor);
    renderer.AddVertex(knob, k_knobSize, k_stemColor);
    renderer.CommitCylinders();
    renderer.AddVertex(knob, k_knobSize, k_knobColor);
    renderer.CommitSpheres();
}
