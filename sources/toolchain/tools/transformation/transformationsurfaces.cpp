// What the transformation tool does to the surface meshes outside a grab: surfaces-only mode, putting them back, and
// storing them where they are shown.

#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "foundation/molecules/manager/pdbmanager.h"
#include "hud/hud.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/tools/transformation/transformationtool.h"
#include "zrframework/zrcollision/zrcollisionmesh.h"

namespace
{
constexpr const char* k_noMeshes = "Project doesn't contain Meshes";
constexpr const char* k_alignmentNotSaved = "The surface alignment could not be saved.";
constexpr int k_messageMilliseconds = 1000;
constexpr int k_failureMilliseconds = 3000;

bool HasMeshes(const VoxelProject& volume)
{
    const std::shared_ptr<MeshSet> set = volume.GetMeshSetPtr();
    return set && set->HasMeshes();
}

/// Whether surfaces-only mode has anything to move.
bool HasSurfaces(const VoxelProject& volume)
{
    const PDBManager* molecules = volume.GetPDBManager();
    return HasMeshes(volume) || (molecules && molecules->HasPDBs());
}

/// Stores the mesh's geometry moved by `matrix` and shows it so. False, changing nothing, if it cannot be stored.
bool BakeTransform(MeshManager& manager, SurfaceMesh& mesh, const glm::mat4& matrix)
{
    mesh.ReadBackFromGpu();
    MeshGeometry moved = mesh.GetGeometry();
    mesh.FreeCpuData();
    moved.Transform(matrix);
    if (!manager.SaveMeshGeometry(mesh.GetName(), moved))
        return false;
    std::unique_ptr<ZR::CollisionMesh> picking = SurfaceMesh::MakeCollisionMesh(moved);
    mesh.ReplaceGeometry(std::move(moved), std::move(picking));
    mesh.Upload(true);
    return true;
}
} // namespace

void TransformationTool::ResetSurfaces()
{
    for (size_t i = 0; i < k_grabProjectCount; ++i)
    {
        const VoxelProject* volume = GetVolume(i);
        const std::shared_ptr<MeshSet> set = volume ? volume->GetMeshSetPtr() : nullptr;
        if (!set)
            continue;
        set->SetTransform(glm::mat4(1));
        set->SetTransformChanged(true);
        for (const MeshSet::MeshPtr& mesh : set->GetMeshListCopy())
            set->MoveMesh(*mesh, glm::mat4(1));
    }
}

void TransformationTool::ToggleSurfacesOnly()
{
    VoxelProject* loaded = GetVolume(LoadedProject);
    if (!loaded)
        return;
    const bool surfacesOnly = HasSurfaces(*loaded) && !loaded->GetMoveMeshOnly();
    loaded->SetMoveMeshOnly(surfacesOnly);
    if (!HasMeshes(*loaded))
    {
        if (!surfacesOnly)
            GetCore().GetHUD()->ShowMessage(k_noMeshes, k_messageMilliseconds);
        return;
    }

    if (VoxelProject* attached = GetVolume(AttachedProject))
        attached->SetMoveMeshOnly(HasSurfaces(*attached) && !attached->GetMoveMeshOnly());
    for (TransformationTool* tool : {this, m_tool->GetOtherHandComponent<TransformationTool>()})
    {
        if (!tool)
            continue;
        tool->Release();
        tool->ShowSurfacesOnlyItem(surfacesOnly);
    }
}

/// A mesh whose shown place differs from its stored one is stored there, with no transform of its own. Should a mesh
/// fail to store, the set keeps its transform, and the meshes stored keep their place through its inverse.
void TransformationTool::SaveSurfaceAlignment()
{
    VoxelProject* current = GetCore().GetCurrentProject();
    const std::shared_ptr<MeshSet> set = current ? current->GetMeshSetPtr() : nullptr;
    MeshManager* manager = current ? current->GetMeshManager() : nullptr;
    if (!set || !manager)
        return;

    const glm::mat4 base = set->GetBaseMatrix(), toBase = glm::inverse(base);
    std::vector<MeshSet::MeshPtr> baked;
    bool failed = false;
    for (const MeshSet::MeshPtr& mesh : set->GetMeshListCopy())
    {
        const glm::mat4 shown = toBase * set->GetTransform() * mesh->GetTransform() * base;
        if (shown == glm::mat4(1))
            continue;
        if (BakeTransform(*manager, *mesh, shown))
            baked.push_back(mesh);
        else
            failed = true;
    }

    const glm::mat4 setTransform = failed ? set->GetTransform() : glm::mat4(1);
    for (const MeshSet::MeshPtr& mesh : baked)
        set->MoveMesh(*mesh, glm::inverse(setTransform));
    set->SetTransform(setTransform);
    set->SetTransformChanged(true);
    if (failed)
        GetCore().GetHUD()->ShowMessage(k_alignmentNotSaved, k_failureMilliseconds);
}
