#pragma once

#include "application/sceneservices.h"
#include "foundation/meshset/geometry/meshgeometry.h"
#include "foundation/meshset/marchingcubes/marchingcubes.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"
#include "taskmanager/taskmanager.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class MeshSet;
struct MarchingCubesMesh;
class MeshStore;
class SurfaceMesh;
struct MeshTag;

namespace ProjectIO
{
class Project;
}

namespace ZR
{
class Program;
class Texture;
} // namespace ZR

/// All about a project's surface meshes that is not geometry: tags, opacities, colours, the selection, and the workers
/// that load, make and save them. The meshes themselves are in the project's `MeshSet`; files are read and written by
/// `MeshTransfer`.
///
/// Frame thread only, unless noted. Destroying it finishes the saves under way and drops all other work.
class MeshManager : public ProjectIO::DBAccessor, public ProjectFeature
{
public:
    using Tag = MeshTag;
    using MeshPtr = std::shared_ptr<SurfaceMesh>;

    /// Without a client it never talks to a session.
    explicit MeshManager(const SessionServices& session = {});
    ~MeshManager();

    /// Also loads the tags.
    void InjectDB(const ProjectIO::DBAccessor& database);
    /// Takes the results of finished work, follows the session, and forgets what the hands pointed at.
    void Update();

    // Loading

    /// Gives the set its transform, and announces the stored meshes to it.
    void LoadMeshList(MeshSet* meshSet);
    /// The announced meshes arrive in later updates. This does not count as pending work.
    void LoadMeshes(MeshSet* meshSet);

    // Tags, opacity and colour

    const std::map<std::string, std::shared_ptr<Tag>>& GetTags() const { return m_tags; }
    const std::map<std::string, float>& GetTagOpacities() const { return m_tagOpacities; }
    /// After either setter, have the set recompute its opacities.
    void SetTagOpacity(const std::string& tag, float opacity, bool store);
    void SetSurfaceGlobalOpacity(float opacity);
    float GetSurfaceGlobalOpacity() const { return m_surfaceGlobalOpacity; }

    float GetMeshOpacity(const MeshPtr& mesh);
    /// Components are 0 to 1.
    glm::vec3 GetMeshColor(const MeshPtr& mesh);
    std::vector<std::string> GetMeshSpecificTags(const MeshPtr& mesh) const;
    void ClearAutoColors();

    // Selecting and pointing

    MeshPtr GetSelectedMesh() const { return m_selectedMesh; }
    void SetSelectedMesh(MeshPtr mesh);
    MeshPtr GetHoveredMesh(bool hand) const { return m_hoveredMeshes[hand]; }
    /// Lasts until the next update.
    void SetHoveredMesh(MeshPtr mesh, bool hand);

    /// The name of the mesh pointed at, as the selector tool has rendered it.
    std::shared_ptr<ZR::Texture> GetLabelTexture() const { return m_labelTexture; }
    void SetLabelTexture(std::shared_ptr<ZR::Texture> texture) { m_labelTexture = std::move(texture); }
    glm::ivec2 GetLabelSize() const { return m_labelSize; }
    void SetLabelSize(const glm::ivec2& size) { m_labelSize = size; }
    /// For each hand, whether its mesh menu must rebuild its lists.
    std::array<bool, 2> GetMenuRefreshFlags() const { return m_menuRefresh; }
    void SetMenuRefreshFlags(std::array<bool, 2> flags) { m_menuRefresh = flags; }

    // Making meshes from the volume

    /// Builds a surface of each label present, or of the mask as a whole, by marching cubes over the blocks of the
    /// meshing depth that meet the region, on the workers and on the frame thread for the mask passes. `labels` are
    /// mask ids, or voxel values when meshing by intensity; `maskProgram` is the mask compute program whose threshold
    /// and display uniforms are set. The meshes join `meshSet` as new ones, to be saved by `SaveEditedMeshesAsync`.
    /// Call it only while no tasks are pending.
    void CreateMeshes(MeshSet* meshSet, const ProjectIO::Project& project, const ZR::Program* maskProgram,
                      std::vector<uint16_t> labels, int frame, bool useBitMasks);
    /// In fractions of the volume.
    void SetRoiBox(const MeshBox& box) { m_roi = box; }
    const MeshBox& GetRoiBox() const { return m_roi; }
    int GetMeshChannel() const { return m_meshChannel; }
    void SetMeshChannel(int channel) { m_meshChannel = channel; }
    void SetMeshingDepth(int depth) { m_meshingDepth = depth; }
    void SetSmoothingIterations(int iterations) { m_smoothingIterations = iterations; }
    bool GetMeshByIntensity() const { return m_meshByIntensity; }
    void SetMeshByIntensity(bool byIntensity) { m_meshByIntensity = byIntensity; }
    /// Set by the region tool once it has asked for meshes by intensity, which wait for the octree driver's list of
    /// intensities; cleared when they start.
    bool GetIntensityMeshStarted() const { return m_intensityMeshStarted; }
    void SetIntensityMeshStarted(bool started) { m_intensityMeshStarted = started; }

    /// Any thread. At the next update the mesh joins the set, if that is still there, as a new one in a palette colour;
    /// this ends one pending task.
    void AddCreatedMesh(std::weak_ptr<MeshSet> meshSet, MeshPtr mesh, int colorIndex);
    /// Any thread.
    MeshPtr CreateSurfaceMesh(const MarchingCubesMesh& surface, const std::string& name) const;
    /// Empties the results of marching cubes, sized for labels 1 to 65535 or for the single label 1.
    void ResetMarchingCubesResults(bool splitByID) { m_mergeStore.Reset(splitByID); }

    // Work, from any thread. Whoever starts some counts it first, and whatever ends it takes it off again.

    bool HasPendingTasks() const { return m_pendingTasks != 0; }
    /// Returns the new count.
    int AddPendingTasks(int delta) { return m_pendingTasks += delta; }
    /// Runs on a worker, and the continuation that it leaves in `Update`.
    void PushTask(std::function<void(TaskManager::Continuation&)> work);
    /// Long tasks poll this.
    bool IsStopRequested() const { return m_stopRequested; }

    // Saving and deleting

    void SaveMeshSetTransform(const glm::mat4& transform);
    void SaveMeshTransform(const glm::mat4& transform, const std::string& name);
    /// Saves the set's new meshes on the workers. One that cannot be written is reported, and stays modified. Once all
    /// have been tried, `done` hears on the frame thread whether every one was saved.
    void SaveEditedMeshesAsync(const std::shared_ptr<MeshSet>& meshSet, std::function<void(bool saved)> done = {});
    /// Saves a mesh that has been read back, without its painted vertices. Any thread.
    bool SaveMesh(const MeshPtr& mesh);
    /// Stores a mesh's geometry in the colour it has. Any thread.
    bool SaveMeshGeometry(const std::string& name, const MeshGeometry& geometry);
    void DeleteMeshRecords(const std::string& name);
    void CopyMeshMaterials(const std::string& source, const std::vector<std::string>& targets);

private:
    void Update(const FeatureFrame& frame) override;

    struct SaveBatch;
    struct Creation;
    struct BlockJob;

    MeshStore GetStore() const;
    void FollowSession(MeshSet& meshSet);
    /// Decodes a mesh on a worker, and returns what the frame thread has left to do.
    TaskManager::Continuation Load(const std::weak_ptr<MeshSet>& meshSet, MeshStore store, const std::string& name);
    void HandOver(MeshSet& meshSet, const MeshPtr& mesh);
    void QueueSave(const std::shared_ptr<SaveBatch>& batch, const MeshPtr& mesh);
    void FinishSaving(const SaveBatch& batch);
    // The stages of `CreateMeshes`: a block is read on a worker, masked on the frame thread and polygonised on a
    // worker; the last block to finish assembles the meshes.
    void ReadBlock(const std::shared_ptr<Creation>& creation, BlockJob& job) const;
    Raster ReadNeighbourBlock(const Creation& creation, int node, int direction, glm::ivec3 size) const;
    void RunMaskPass(const std::shared_ptr<Creation>& creation, const std::shared_ptr<BlockJob>& job);
    void Polygonise(const std::shared_ptr<Creation>& creation, const BlockJob& job);
    void AssembleMeshes(const Creation& creation);

    /// In units of 0 to 255. A mesh without one keeps `fallback` from now on.
    glm::vec3 LookUpColor(const std::string& name, const glm::vec3& fallback);

    SessionServices m_session;
    std::weak_ptr<MeshSet> m_meshSet; ///< The one last loaded into.

    std::map<std::string, std::shared_ptr<Tag>> m_tags;
    std::map<std::string, float> m_tagOpacities;
    float m_surfaceGlobalOpacity = 1;

    std::mutex m_colorMutex;                                 ///< Guards the next two.
    std::unordered_map<std::string, glm::vec3> m_meshColors; ///< As stored.
    std::unordered_map<std::string, glm::vec3> m_autoColors; ///< Of the meshes made since the last save.

    MeshPtr m_selectedMesh;
    std::array<MeshPtr, 2> m_hoveredMeshes;
    std::shared_ptr<ZR::Texture> m_labelTexture;
    glm::ivec2 m_labelSize{0};
    std::array<bool, 2> m_menuRefresh{true, true};

    MeshBox m_roi{glm::vec3(0), glm::vec3(0)};
    int m_meshChannel = 0;
    int m_meshingDepth = 0;
    int m_smoothingIterations = 0;
    bool m_meshByIntensity = false;
    bool m_intensityMeshStarted = false;
    MarchingCubesResults m_mergeStore;

    std::atomic<int> m_pendingTasks = 0;
    std::atomic<bool> m_stopRequested = false;
    TaskManager m_taskManager; ///< Last, so that its workers end before all else.
};
