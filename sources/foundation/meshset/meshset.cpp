// The mesh set's lists, placement, review and queries. meshsetdrawing.cpp has its passes.

#include "foundation/meshset/meshset.h"

#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/surfacemesh.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationstatus.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeature.h"
#include "statesync/worldstate.h"
#include "zrframework/zrshader/zrshadermanager.h"

#include <algorithm>
#include <limits>

// Fetches programs, creates a buffer and sets uniforms, so it needs a current GL context.
// `SetLighting` uses the mesh program and must come after the member initialisers.
MeshSet::MeshSet(BaseProject& project)
    : m_project(project),
      m_meshProgram(ZR::ShaderManager::GetInstance()->GetProgram("Mesh.fs", "Mesh.vs")),
      m_highlightProgram(
          ZR::ShaderManager::GetInstance()->GetProgram("HighlightedSurface.fs", "HighlightedSurface.vs")),
      m_editProgram(ZR::ShaderManager::GetInstance()->GetComputeProgram("EditMesh.cs")),
      m_editCounter(ZR::GLBuffer::Create())
{
    SetLighting();
}

bool MeshSet::IsAttached() const { return m_project.GetIsAttached(); }

MeshManager& MeshSet::GetManager() const { return *m_project.GetMeshManager(); }

const ProjectServices& MeshSet::GetServices() const { return *m_project.GetServices(); }

bool MeshSet::IsFollowingSession() const
{
    return IsFollowingWorldState(*GetServices().session, *GetServices().narration);
}

void MeshSet::Update(GeometryRenderer* renderer, const glm::vec3& viewer, float seconds)
{
    // The order matters from here on. `PlaceMeshes` needs the viewer and the shared transforms,
    // the brush needs the set-to-world matrix that `PlaceMeshes` stores, and sorting needs the
    // distances to the viewer that it refreshes.
    m_viewer = viewer;
    if (IsFollowingSession())
        FollowSharedTransforms();
    PlaceMeshes();

    for (const MeshPtr& mesh : m_meshes)
    {
        if (mesh->IsEditPending())
            ApplyBrush(mesh);
    }

    // Time counts only while a tag is under review, and goes to that tag alone.
    if (m_isReviewMode && m_reviewTag)
        m_reviewTag->reviewTime += seconds;
    DrawAnnouncedBoxes(renderer);
    // Sorting leaves out that many meshes at the end of the list, so a count above the list's size
    // would put the end of its range before the beginning.
    if (m_modifiedCount > m_meshes.size())
        RecountModifiedMeshes();
    SortForDrawing();
}

// The lists

void MeshSet::AddMeshName(const std::string& name)
{
    const std::lock_guard lock(m_mutex);
    m_announced.insert(name);
}

void MeshSet::AddMeshBounds(const std::string& name, const MeshBox& box)
{
    const std::lock_guard lock(m_mutex);
    m_announced.insert(name);
    m_boxes[name] = box;
}

std::vector<std::string> MeshSet::GetMeshes() const
{
    const std::lock_guard lock(m_mutex);
    return {m_announced.begin(), m_announced.end()};
}

std::map<std::string, MeshBox> MeshSet::GetMeshBoxes() const
{
    const std::lock_guard lock(m_mutex);
    return m_boxes;
}

bool MeshSet::HasAnnouncedMeshes() const
{
    const std::lock_guard lock(m_mutex);
    return !m_announced.empty();
}

bool MeshSet::HasMeshes() const { return !m_meshes.empty() || HasAnnouncedMeshes(); }

void MeshSet::AddMesh(MeshPtr mesh)
{
    MeshManager& manager = GetManager();
    mesh->SetTagNames(manager.GetMeshSpecificTags(mesh));
    mesh->SetColor(manager.GetMeshColor(mesh));
    mesh->SetOpacity(manager.GetMeshOpacity(mesh));
    // The same mesh is held in two places, here for lookup by name and below in draw order.
    // Whatever removes it must take it out of both.
    m_meshesByName[mesh->GetName()] = mesh;

    // A stored mesh that arrives late must not be taken for a new one.
    const size_t fromEnd = mesh->IsModified() ? 0 : std::min(m_modifiedCount, m_meshes.size());
    // With five meshes, the last two of them modified, a stored mesh goes in at index 3 and a
    // modified one at the end. The count itself rises only in `MarkMeshLoaded`.
    m_meshes.insert(m_meshes.end() - fromEnd, std::move(mesh));
}

void MeshSet::MarkMeshLoaded(const std::string& name, bool counted)
{
    {
        // The lock must end with this block: `HasAnnouncedMeshes` takes the same mutex, which is
        // not recursive.
        const std::lock_guard lock(m_mutex);
        m_announced.erase(name);
    }
    m_modifiedCount += counted;
    if (HasAnnouncedMeshes())
        return;

    // Reached only when no announced mesh is left, so a batch of arrivals is handled once, at its
    // end.
    RecomputeOpacities();
    if (m_areTransformsOwed)
        ShareMeshTransforms();
}

void MeshSet::RemoveMesh(const std::string& name)
{
    const auto mesh = std::ranges::find(m_meshes, name, &SurfaceMesh::GetName);
    if (name.empty() || mesh == m_meshes.end())
        return;

    // Identity is also what `FollowSharedTransforms` assumes for a mesh that the session does not
    // list.
    GetServices().session->UpdateMeshTransforms(name, glm::mat4(1));
    // `name` may be the mesh's own.
    const MeshPtr removed = *mesh;
    m_meshes.erase(mesh);
    m_meshesByName.erase(name);
}

MeshSet::MeshPtr MeshSet::FindMesh(const std::string& name) const
{
    const auto entry = m_meshesByName.find(name);
    return entry != m_meshesByName.end() ? entry->second : nullptr;
}

void MeshSet::RecomputeOpacities()
{
    for (const MeshPtr& mesh : m_meshes)
        mesh->SetOpacity(GetManager().GetMeshOpacity(mesh));
}

void MeshSet::DecrementModifiedCount()
{
    if (m_modifiedCount != 0)
        --m_modifiedCount;
}

void MeshSet::RecountModifiedMeshes()
{
    // Moves the modified meshes to the end and keeps the order within both groups. The partition
    // returns that second group, so its size is the count.
    m_modifiedCount = std::ranges::stable_partition(m_meshes, std::not_fn(&SurfaceMesh::IsModified)).size();
}

void MeshSet::ClearModifiedMeshes()
{
    if (m_modifiedCount > m_meshes.size())
        RecountModifiedMeshes();
    // Relies on the modified meshes being the last ones in the list, and takes them from the back
    // until the count is 0.
    for (; m_modifiedCount != 0; --m_modifiedCount)
    {
        // Others may still share the mesh after it has left the list, so its flag is cleared too.
        m_meshes.back()->SetModified(false);
        m_meshesByName.erase(m_meshes.back()->GetName());
        m_meshes.pop_back();
    }
    GetManager().ClearAutoColors();
}

// Placement

glm::mat4 MeshSet::ComputeSetToWorld() const
{
    return m_project.GetTransformation()->GetCorrectedTransform() * m_transform;
}

void MeshSet::PlaceMeshes()
{
    // Cached first, because `GetMeshWorldTransform` reads it in the loop below.
    m_setToWorld = ComputeSetToWorld();
    for (const MeshPtr& mesh : m_meshes)
    {
        // S M B without the project's P, because the viewer is already in the project's local
        // coordinates. The inverse takes it into those of the mesh.
        const glm::mat4 toProject = m_transform * mesh->GetTransform() * m_baseMatrix;
        mesh->UpdateViewMetrics(glm::inverse(toProject) * glm::vec4(m_viewer, 1), GetMeshWorldTransform(mesh));
    }
}

void MeshSet::KeepUpWithProject()
{
    // Costs one matrix product if nothing has moved. The draw order is not renewed here; it stays
    // that of the last update.
    if (m_setToWorld != ComputeSetToWorld())
        PlaceMeshes();
}

void MeshSet::SetTransform(const glm::mat4& transform)
{
    m_transform = transform;
    GetManager().SaveMeshSetTransform(transform);
}

glm::mat4 MeshSet::GetWorldTransform() const { return ComputeSetToWorld() * m_baseMatrix; }

glm::mat4 MeshSet::GetMeshWorldTransform(const MeshPtr& mesh) const
{
    return m_setToWorld * mesh->GetTransform() * m_baseMatrix;
}

void MeshSet::SaveMeshTransform(const glm::mat4& transform, const std::string& name)
{
    GetManager().SaveMeshTransform(transform, name);
}

void MeshSet::MoveMesh(SurfaceMesh& mesh, const glm::mat4& transform)
{
    mesh.SetTransform(transform);
    SaveMeshTransform(transform, mesh.GetName());
    GetServices().session->UpdateMeshTransforms(mesh.GetName(), transform);
}

void MeshSet::ShareMeshTransforms()
{
    for (const MeshPtr& mesh : m_meshes)
        GetServices().session->UpdateMeshTransforms(mesh->GetName(), mesh->GetTransform());
    // While announced meshes are missing the transforms stay owed. `MarkMeshLoaded` then calls
    // this again after the last arrival, and until then the session's transforms are not followed.
    m_areTransformsOwed = HasAnnouncedMeshes();
}

void MeshSet::FollowSharedTransforms()
{
    // What the session has for the meshes that are owed to it is older than what they brought from the project.
    if (m_areTransformsOwed)
        return;

    const auto shared = GetServices().world->m_buffer.GetSlot(StateSync::Sections::IndependentMeshTransforms);
    for (const MeshPtr& mesh : m_meshes)
    {
        const auto entry = shared.find(mesh->GetName());
        // A mesh that the session does not list goes back to identity and does not keep an earlier
        // transform.
        mesh->SetTransform(entry != shared.end() ? entry->second : glm::mat4(1));
    }
}

void MeshSet::SetCutPlane(const glm::vec4& plane, int index)
{
    if (index < 0 || index >= k_maxCutPlanes)
        return;

    const glm::mat4 toSet = glm::inverse(GetModelMatrix());
    const glm::vec4 direction = toSet * glm::vec4(glm::vec3(plane), 0);
    // The plane's point nearest the origin is -w times its unit normal, here taken into set
    // coordinates. With an identity matrix, the plane (0, 0, 1, -2) gives the point (0, 0, 2).
    m_planePoints[index] = toSet[3] - plane.w * direction;
    // A zero direction stays zero, since normalising it would give NaN. `IsCutAway` then finds a
    // dot product of 0 and the plane cuts nothing.
    m_planeDirections[index] = direction != glm::vec4(0) ? glm::normalize(direction) : direction;
}

void MeshSet::SetCutPlaneCount(int count) { m_planeCount = std::clamp(count, 0, k_maxCutPlanes); }

bool MeshSet::IsCutAway(const glm::vec3& point) const
{
    for (int i = 0; i < m_planeCount; ++i)
    {
        // `point` is in set coordinates. What lies behind any one plane is cut and what lies on it
        // stays: for a plane through (0, 0, 2) facing +z, the point (0, 0, 1) gives -1 and is cut
        // away.
        if (glm::dot(point - glm::vec3(m_planePoints[i]), glm::vec3(m_planeDirections[i])) < 0)
            return true;
    }
    return false;
}

// Review

void MeshSet::SetReviewMode(bool on)
{
    m_isReviewMode = on;
    // The loop runs to the end, so the last ungraded tag wins. If all are graded, the current tag
    // stays.
    for (const auto& [name, tag] : GetManager().GetTags())
    {
        if (tag->grade == MeshTag::Unreviewed)
            m_reviewTag = tag;
    }
}

bool MeshSet::SelectNextUngraded()
{
    for (const auto& [name, tag] : GetManager().GetTags())
    {
        if (tag->grade == MeshTag::Unreviewed && tag != m_reviewTag)
        {
            m_reviewTag = tag;
            return true;
        }
    }
    return false;
}

void MeshSet::SetCurrentGrade(int grade)
{
    if (m_reviewTag && !m_reviewTag->name.empty())
        m_reviewTag->grade = MeshTag::Grade(grade);
}

bool MeshSet::IsUnderReview(const SurfaceMesh& mesh) const
{
    // Without a current tag no mesh is under review, so review mode then shows and picks none.
    return m_reviewTag && std::ranges::count(mesh.GetTags(), m_reviewTag) != 0;
}

// Erasing

void MeshSet::ApplyBrush(const MeshPtr& mesh)
{
    const glm::mat4 toMesh = glm::inverse(GetMeshWorldTransform(mesh));
    const glm::vec3 centre = toMesh * glm::vec4(glm::vec3(m_editStroke), 1);
    // The length of the first column is the scale from room to mesh. For a mesh shown at twice its
    // size it is 0.5, and a brush of 0.1 becomes 0.05. This takes the scale to be the same on all
    // axes.
    const float radius = m_editStroke.w * glm::length(glm::vec3(toMesh[0]));
    mesh->ApplyEdit(m_editProgram, {centre, radius}, m_editCounter.Get(), false);
}

void MeshSet::ResetEdit(const MeshPtr& mesh)
{
    mesh->ApplyEdit(m_editProgram, m_editStroke, m_editCounter.Get(), true);
}

// Queries

std::pair<float, MeshSet::MeshPtr> MeshSet::Pick(const glm::vec3& origin, const glm::vec3& direction) const
{
    // The inverse of P S B. Applied to a hit in the room, P S M B v, it gives B^-1 M B v, the
    // coordinates in which the cut planes are kept.
    const glm::mat4 worldToSet = glm::inverse(m_setToWorld * m_baseMatrix);
    std::pair<float, MeshPtr> nearest{std::numeric_limits<float>::max(), nullptr};
    for (const MeshPtr& mesh : m_meshes)
    {
        if ((m_isReviewMode && !IsUnderReview(*mesh)) || mesh->GetOpacity() == 0 || !mesh->IsVisible())
            continue;

        const glm::mat4 toMesh = glm::inverse(GetMeshWorldTransform(mesh));
        // The direction is not normalised again, so distances stay comparable between meshes of
        // different scale. At a scale of 2, a unit direction is 0.5 long in the mesh, and a hit 2
        // mesh units away still counts as 4.
        const float distance = mesh->Raycast(toMesh * glm::vec4(origin, 1), toMesh * glm::vec4(direction, 0));
        if (distance < nearest.first && !IsCutAway(worldToSet * glm::vec4(origin + distance * direction, 1)))
            nearest = {distance, mesh};
    }
    return nearest;
}

void MeshSet::ApplyRoiVisibility(const glm::vec3& roiMin, const glm::vec3& roiMax)
{
    // Two zero corners stand for no region, and every mesh is then visible.
    const bool hasRegion = roiMin != glm::vec3(0) || roiMax != glm::vec3(0);
    const glm::mat4 toSet = glm::inverse(GetModelMatrix());
    const glm::vec3 corner = toSet * glm::vec4(roiMin, 1);
    const glm::vec3 oppositeCorner = toSet * glm::vec4(roiMax, 1);
    for (const MeshPtr& mesh : m_meshes)
        mesh->SetVisible(!hasRegion || !mesh->IsOutsideBox(corner, oppositeCorner));
}

MeshBox MeshSet::GetBoundingBox() const
{
    // A little over the square root of 3, so that the cube holds a mesh's box however that is turned.
    constexpr float k_diagonal = 1.733f;

    MeshBox bounds;
    // Puts the origin into the box, so the result is never empty, even without meshes.
    bounds.Grow(glm::vec3(0));
    for (const MeshPtr& mesh : m_meshes)
    {
        if (mesh->GetVertexCount() == 0)
            continue;
        const glm::mat4 toProject = m_transform * mesh->GetTransform() * m_baseMatrix;
        const glm::vec3 centre = toProject * glm::vec4(mesh->GetVertexBounds().GetCentre(), 1);
        const glm::vec3 half = mesh->GetVertexBounds().GetHalfExtent();
        float reach = 0;
        // Takes the longest half side, scaled, as the measure for all three axes. Half sides of 1,
        // 2 and 3 at scale 1 give a reach of 5.199, while the box's own corners are only 3.742
        // from its centre.
        for (int axis = 0; axis < 3; ++axis)
            reach = std::max(reach, k_diagonal * half[axis] * glm::length(glm::vec3(toProject[axis])));
        bounds.Grow(centre - reach);
        bounds.Grow(centre + reach);
    }
    return bounds;
}

MeshSet::MeshPtr MeshSet::GetHighlightedMesh() const
{
    const auto mesh = std::ranges::find_if(m_meshes, &SurfaceMesh::IsHighlighted);
    return mesh != m_meshes.end() ? *mesh : nullptr;
}
