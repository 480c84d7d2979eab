// Surfaces made from the masks or the intensities of a volume: the mesh manager's side of marching cubes.

#include "configsettings/configmanager.h"
#include "foundation/meshset/marchingcubes/meshassembly.h"
#include "foundation/meshset/marchingcubes/octreeblocks.h"
#include "foundation/meshset/marchingcubesmaskpass.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/voxeldispatch.h"
#include "projectfileio/project.h"
#include "projects/baseproject.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrlog.h"

#include <glm/gtc/matrix_transform.hpp>

using namespace MarchingCubes;

namespace
{
constexpr int k_childCount = 8;
/// A tree of four children a node is meshed as its root alone.
constexpr int k_quadTree = 4;

int BytesPerChannel(ProjectIO::DataType type)
{
    return DispatchComponentType(type, []<class T>() { return int(sizeof(T)); });
}

// Such a raster already has the layout of 16-bit labels and needs no conversion.
bool IsSingleChannelOfTwoBytes(Raster::DataType type) { return type == Raster::R16 || type == Raster::RHF; }
} // namespace

/// One run of `CreateMeshes`, shared by its tasks.
struct MeshManager::Creation
{
    // Weak, so a run does not keep the mesh set alive.
    std::weak_ptr<MeshSet> meshSet;
    ProjectIO::Project project;
    const ZR::Program* maskProgram = nullptr;
    std::vector<uint16_t> labels;
    int frame = 0;
    std::weak_ptr<DenseVoxelRenderer> renderer;
    /// Set when the mask is read from the mask octree's blocks rather than from the dense mask.
    OctreeDriver* maskOctree = nullptr;

    int treeK = 8;
    int depth = 0;
    // The edge of a block as a fraction of the volume, 2^-depth: 0.25 at depth 2.
    float blockScale = 1;
    MeshBox region;
    int channel = 0;
    uint32_t smoothingPasses = 0;
    bool byIntensity = false;
    bool positiveMask = false;
    bool connectedComponents = false;
    bool simplify = false;
    bool useBitMasks = false;
    std::string namePrefix;
    // Once set, the remaining blocks skip their work but still pass through the stages, so the
    // task count comes out right. It is atomic because tasks share it, and mutable because they
    // also set it through a const reference.
    mutable std::atomic<bool> hasFailed = false;

    /// One store slot per label.
    bool IsPerLabel() const { return (positiveMask || byIntensity) && !connectedComponents; }
    bool PolygonisesLabels() const { return IsPerLabel() && !labels.empty(); }
    /// The mask pass writes 16-bit labels. A block polygonised as the single label 1 reads one byte of an 8-bit
    /// mask, so it gets the mask even when meshing by intensity.
    bool HasLabelOutput() const { return PolygonisesLabels(); }
    // Without labels to tell apart there is one surface, stored as label 1.
    std::vector<uint16_t> GetMeshedLabels() const { return PolygonisesLabels() ? labels : std::vector<uint16_t>{1}; }

    /// From the level's voxels to the project's unit.
    glm::mat4 GetScaleMatrix() const
    {
        // With a pyramid height of 3 and depth 1 a voxel spans 1 << 2 = 4 full-resolution voxels
        // along an axis.
        const float levelScale = float(1 << (project.GetPyramidHeight() - depth));
        glm::vec3 scale = levelScale * project.GetVoxelSize();
        // A tree of four children does not halve z, so the voxel size along z stays that of the
        // full resolution.
        if (treeK == k_quadTree)
            scale.z = project.GetVoxelSize().z;
        return glm::scale(glm::mat4(1), scale);
    }
};

/// One block on its way through the stages.
struct MeshManager::BlockJob
{
    int node = 0;
    // ReadBlock widens this by the padding voxel.
    MeshBox box;
    RegionInBlock clip;
    Raster raster;
    // The block's first voxel within the whole level, which places its vertices among those of
    // other blocks.
    glm::ivec3 origin{0};
    glm::ivec3 levelSize{0};
    // The region's bounds in the block's own voxels.
    glm::ivec3 clipLower{0};
    glm::ivec3 clipUpper{0};
    int channel = 0;
    int bytesPerChannel = 1;
};

// Starts a run and returns while its tasks go on. A block passes through ReadBlock, then
// RunMaskPass as that task's continuation, then Polygonise in a task of its own, which adds its
// surface to the shared merge store. The block that brings the pending count down to the merge
// alone calls AssembleMeshes, which pushes one task per finished mesh. A stage that fails must
// still hand its block on, or the count would never get there.
void MeshManager::CreateMeshes(MeshSet* meshSet, const ProjectIO::Project& project, const ZR::Program* maskProgram,
                               std::vector<uint16_t> labels, int frame, bool useBitMasks)
{
    const bool positiveMask = ConfigManager::GetBoolVariable("positiveMask");
    if (labels.empty() && positiveMask)
        return;

    // The settings are copied here, so changing the region or the channel afterwards does not
    // affect a run under way.
    const auto creation = std::make_shared<Creation>();
    creation->meshSet = meshSet->weak_from_this();
    creation->project = project;
    creation->maskProgram = maskProgram;
    creation->labels = std::move(labels);
    creation->frame = frame;
    creation->region = m_roi;
    creation->channel = m_meshChannel;
    // A negative count would become a huge one as unsigned.
    creation->smoothingPasses = uint32_t(std::max(m_smoothingIterations, 0));
    creation->byIntensity = m_meshByIntensity;
    creation->positiveMask = positiveMask;
    creation->connectedComponents = ConfigManager::GetBoolVariable("mcConnectedComponents");
    creation->simplify = ConfigManager::GetBoolVariable("mcSimpl");
    creation->useBitMasks = useBitMasks;
    creation->treeK = project.GetTreeK();

    const BaseProject& owner = meshSet->GetProject();
    creation->renderer = owner.GetDVR();
    if (const auto renderer = creation->renderer.lock(); renderer && renderer->GetMaskDisabled())
        creation->maskOctree = owner.GetOctree();

    // The depth is the number of levels below the root.
    int depth = std::min(m_meshingDepth, project.GetPyramidHeight());
    // The mask octree's blocks belong to its own level, so a fixed level there overrides the
    // requested depth.
    if (creation->maskOctree)
        depth = creation->maskOctree->GetIsLevelFixed() ? creation->maskOctree->GetFixedLevel() : depth;
    else if (creation->treeK == k_quadTree)
        depth = 0;
    m_meshingDepth = depth;
    creation->depth = std::max(depth, 0);
    creation->blockScale = std::exp2(-float(creation->depth));

    std::vector<MeshBox> boxes{{glm::vec3(0), glm::vec3(1)}};
    // Children follow their parents' order, so box i belongs to node `first` + i. At depth 2 the
    // first node is 9, and box 8, the first child of node 2, is node 17.
    for (int level = 0; level < creation->depth; ++level)
    {
        std::vector<MeshBox> children;
        children.reserve(boxes.size() * k_childCount);
        for (const MeshBox& box : boxes)
            for (int child = 0; child < k_childCount; ++child)
                children.push_back(OctreeChildBox(box, child));
        boxes = std::move(children);
    }

    // One for each block and one for the merge, 9 at depth 1. The count is raised before any task
    // is pushed, so an early block cannot take itself for the last.
    AddPendingTasks(int(boxes.size()) + 1);
    meshSet->SetTransform(glm::mat4(1));
    // Empties the store before the first block can write to it.
    ResetMarchingCubesResults(creation->IsPerLabel());
    creation->namePrefix = project.GetProjectName() + "_" + ZR::FileSystem::GenDateTimeSecStr() + "_";

    const bool watertight = ConfigManager::GetBoolVariable("watertight");
    const int first = FirstNodeOfDepth(creation->depth);
    int queued = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        if (!BoxesOverlap(boxes[i], creation->region))
        {
            AddPendingTasks(-1);
            continue;
        }

        auto job = std::make_shared<BlockJob>();
        job->node = first + int(i);
        job->box = boxes[i];
        job->clip = RoiInBlock(creation->region, boxes[i], creation->blockScale, watertight);
        // The lambdas share ownership of the run and the job, which therefore outlive this
        // function.
        PushTask([this, creation, job](TaskManager::Continuation& maskPass) {
            ReadBlock(creation, *job);
            maskPass = [this, creation, job] { RunMaskPass(creation, job); };
        });
        Print(LogInfo, "Raster %d has been pushed to queue.", job->node);
        ++queued;
    }

    // Nothing would ever take the merge's count off again.
    if (queued == 0 && AddPendingTasks(-1) == 0)
        Print(LogInfo, "No mesh was found.");
}

// Loads the block, pads it by a layer from its upper neighbours and works out where it lies in the
// level. When the block cannot be read it marks the run as failed and returns; the continuation
// still follows.
void MeshManager::ReadBlock(const std::shared_ptr<Creation>& creation, BlockJob& job) const
{
    ProjectIO::Project project = creation->project;
    const Raster block = project.GetBlockSynchronous(creation->frame, job.node, {}, false);
    if (!block.Valid())
    {
        QZERROR("Block %d of frame %d cannot be read, so no mesh is made.", job.node, creation->frame);
        creation->hasFailed = true;
        return;
    }
    Print(LogInfo, "Raster %d has been loaded.", job.node);

    const glm::ivec3 size = block.GetSize();
    const float levelScale = 1 / creation->blockScale;
    // For a block of 64 voxels at depth 1 whose box starts at 0.5, the origin is 64 * 0.5 * 2 = 64
    // and the level is 128 voxels wide.
    job.origin = glm::ivec3(glm::vec3(size) * job.box.min * levelScale);
    job.levelSize = glm::ivec3(glm::vec3(size) * levelScale);
    // Rounded inwards to stay within the region: 0.3 to 0.7 of 64 voxels becomes 20 to 44.
    job.clipLower = glm::ivec3(glm::ceil(job.clip.box.min * glm::vec3(size)));
    job.clipUpper = glm::ivec3(glm::floor(job.clip.box.max * glm::vec3(size)));

    // One voxel more along each axis, from the upper neighbours that the region reaches into.
    job.raster = Raster::ConstructEmpty(block.GetDataType(), size + 1);
    job.raster.Place(block, glm::ivec3(0));
    const glm::bvec3 reachesUpperFace = glm::equal(job.clipUpper, size);
    for (int direction = 0; direction < DirectionCount; ++direction)
    {
        bool isNeeded = true;
        // A diagonal neighbour matters only if the region reaches the upper face along each axis
        // it crosses. If it does so in x alone, just PlusX is read and the rest of the padding
        // stays empty.
        for (int axis = 0; axis < 3; ++axis)
            isNeeded &= !(k_directionBits[direction] >> axis & 1) || reachesUpperFace[axis];
        if (!isNeeded)
            continue;
        const Slab slab = NeighbourSlab(size, direction);
        job.raster.Place(ReadNeighbourBlock(*creation, job.node, direction, slab.size), slab.position);
    }
    // Makes the box match the padded raster, as the mask pass expects. It has to follow the
    // origin, which is derived from the block without padding.
    job.box.max += (job.box.max - job.box.min) / glm::vec3(size);

    job.channel = creation->channel;
    // Label extraction reads 16-bit voxels of one channel, so the chosen channel is pulled out and
    // becomes channel 0.
    if (!creation->labels.empty() && creation->IsPerLabel() && !IsSingleChannelOfTwoBytes(job.raster.GetDataType()))
    {
        job.raster = job.raster.ConvertToR16Bit(job.channel);
        job.channel = 0;
    }
}

// Beyond the volume's upper faces the layer is empty, which is no failure. A neighbour that exists
// but cannot be read fails the run, since an empty layer in its place would leave a false wall in
// the surface.
Raster MeshManager::ReadNeighbourBlock(const Creation& creation, int node, int direction, glm::ivec3 size) const
{
    ProjectIO::Project project = creation.project;
    const int neighbour = OctreeNeighbour(node, direction);
    const Raster block = neighbour < 0 ? Raster() : project.GetBlockSynchronous(creation.frame, neighbour, {}, false);
    if (block.Valid())
        return block.Crop(glm::ivec3(0), size);

    if (neighbour >= 0)
    {
        QZERROR("Block %d of frame %d cannot be read, so no mesh is made.", neighbour, creation.frame);
        creation.hasFailed = true;
    }
    return Raster::ConstructEmpty(project.GetRasterType(), size);
}

// A stop request, a missing program and a vanished renderer all count as failure, but the block
// still goes on to Polygonise to be counted off.
void MeshManager::RunMaskPass(const std::shared_ptr<Creation>& creation, const std::shared_ptr<BlockJob>& job)
{
    const auto renderer = creation->renderer.lock();
    if (creation->hasFailed || !renderer || !creation->maskProgram || m_stopRequested)
    {
        creation->hasFailed = true;
        PushTask([this, creation, job](TaskManager::Continuation&) { Polygonise(creation, *job); });
        return;
    }

    MaskPassSettings settings;
    for (int axis = 0; axis < 3; ++axis)
    {
        settings.voxelRange[axis] = job->clip.cutSides[axis] ? job->clipLower[axis] : -1;
        settings.voxelRange[3 + axis] = job->clip.cutSides[3 + axis] ? job->clipUpper[axis] : -1;
    }
    settings.region = creation->region;
    settings.block = job->box;
    settings.channel = job->channel;
    // Must agree with ReadBlock, which left 16-bit voxels whenever labels are to be written.
    settings.bytesPerChannel = creation->HasLabelOutput() ? 2 : BytesPerChannel(creation->project.GetDataType());
    settings.splitByID = creation->HasLabelOutput();
    settings.cullOnly = creation->byIntensity;
    settings.isBlockMask = creation->maskOctree != nullptr;
    job->bytesPerChannel = settings.bytesPerChannel;

    // The dense mask is the default. With a mask octree, the block's grid replaces it, and is read
    // from file if the octree holds no valid one.
    VolumeTexture mask = renderer->GetMaskTexture();
    if (creation->maskOctree)
    {
        mask = creation->maskOctree->GetMaskOctreeVoxelGrid(job->node);
        if (!mask.IsValid())
            mask = creation->maskOctree->GetMaskBlockFromFile(job->node);
    }
    RunMarchingCubesMaskPass(job->raster, *creation->maskProgram, mask, settings);
    PushTask([this, creation, job](TaskManager::Continuation&) { Polygonise(creation, *job); });
}

// Runs for failed blocks as well, as their count must be taken off. The merge starts inside the
// last block's task, when no other block can still be writing to the store.
void MeshManager::Polygonise(const std::shared_ptr<Creation>& creation, const BlockJob& job)
{
    if (!creation->hasFailed)
    {
        // A cell lies between two samples along each axis, so a padded raster of 65 voxels has 64
        // cells, and the last ones join up with the neighbour's. For a mask, the final argument
        // below is the channel's byte offset in a voxel: channel 1 at two bytes starts at byte 2.
        const CellRange cells{glm::ivec3(0), job.raster.GetSize() - 1};
        if (creation->PolygonisesLabels())
            ExtractLabelBlock(job.raster, cells, creation->labels, job.origin, job.levelSize, m_mergeStore,
                              creation->useBitMasks);
        else
            ExtractMaskBlock(job.raster, cells, job.origin, job.levelSize, m_mergeStore,
                             size_t(job.bytesPerChannel) * job.channel);
    }

    // Only the merge is counted now, so this was the last block.
    if (AddPendingTasks(-1) == 1)
        AssembleMeshes(*creation);
}

void MeshManager::AssembleMeshes(const Creation& creation)
{
    // The merge's own count comes off here, since no mesh task will do it.
    if (creation.hasFailed || m_mergeStore.IsEmpty())
    {
        AddPendingTasks(-1);
        Print(LogInfo, "No mesh was found.");
        return;
    }
    Print(LogInfo, "merging per raster results");

    struct Made
    {
        std::shared_ptr<MarchingCubesMesh> mesh;
        // The label, or the component's place in the split when meshing by components.
        int colorIndex;
    };
    std::vector<Made> made;
    const auto assemble = creation.simplify ? AssembleSimplifiedMesh : AssembleMesh;
    // Normals come after the scaling, which need not be the same along each axis.
    const glm::mat4 toProject = creation.GetScaleMatrix();
    if (!creation.connectedComponents)
    {
        for (const uint16_t label : creation.GetMeshedLabels())
        {
            const std::shared_ptr<MarchingCubesMesh> mesh = assemble(m_mergeStore, false, label);
            // Smoothing works on voxel units, before the scaling can stretch one axis against
            // another.
            SmoothMesh(*mesh, creation.smoothingPasses);
            // A label absent from the region gives an empty surface, which gets neither a mesh nor
            // a task.
            if (mesh->vertexCount == 0 || mesh->triangleCount == 0)
                continue;
            mesh->Transform(toProject, true);
            mesh->ComputeNormals();
            made.push_back({mesh, label});
        }
    }
    else
    {
        const std::shared_ptr<MarchingCubesMesh> mesh = assemble(m_mergeStore, true, 1);
        SmoothMesh(*mesh, creation.smoothingPasses);
        // The box is not updated, because this surface is split up and not kept as a whole.
        mesh->Transform(toProject, false);
        mesh->ComputeNormals();
        int index = 0;
        for (std::shared_ptr<MarchingCubesMesh>& part : SplitIntoComponents(*mesh))
            made.push_back({std::move(part), index++});
    }

    // Swaps the merge's count for one per mesh before those tasks are pushed: three meshes add 2,
    // none takes the last one off.
    if (AddPendingTasks(int(made.size()) - 1) == 0)
        Print(LogInfo, "No mesh was found.");
    for (const Made& mesh : made)
    {
        const std::string name = creation.namePrefix + std::to_string(mesh.colorIndex) + ".obj";
        PushTask([this, meshSet = creation.meshSet, mesh, name](TaskManager::Continuation&) {
            AddCreatedMesh(meshSet, CreateSurfaceMesh(*mesh.mesh, name), mesh.colorIndex);
        });
    }
}

MeshManager::MeshPtr MeshManager::CreateSurfaceMesh(const MarchingCubesMesh& surface, const std::string& name) const
{
    auto mesh = std::make_shared<SurfaceMesh>(name);
    mesh->SetFromPolygonisation(surface, m_stopRequested);
    return mesh;
}
