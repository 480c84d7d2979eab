#pragma once

#include "foundation/voxels/raycasting/volumetexture.h"

#include <boost/filesystem/path.hpp>
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

class Core;
class DenseVoxelRenderer;
class ITransformation;
class OctreeHost;
class RenderSchemes;
namespace ProjectIO
{
class Project;
}
namespace ZR
{
class Camera;
class FrameBuffer;
} // namespace ZR

/// Turns one open project into pixels: each frame `Update` streams the blocks that the view needs to the graphics
/// card, and `Draw` casts rays through them and runs the mask edits and measurements that were asked for.
///
/// Nodes of the block tree are numbered breadth first from the root, 0. Until `Init` there are none, and nothing is
/// drawn. Frame thread only, where not said otherwise; the context must outlive the driver.
class OctreeDriver
{
public:
    enum ResolutionMode
    {
        AdaptiveResolution, ///< Each part of the volume as fine as the screen can show.
        FixedResolution,    ///< The finest level that "maxLevel" allows, and no other.
        MaskResolution      ///< The finest level there is, for editing the mask octree.
    };

    enum HistogramMode
    {
        PlainHistogram,
        AutoWindowHistogram,
        AutoThresholdHistogram,
        IntensityListHistogram
    };

    OctreeDriver();
    /// Saves the mask blocks that still hold unsaved strokes.
    ~OctreeDriver();

    /// Binds the driver to a project, anew if it was bound. The objects pointed to are borrowed and must outlive it.
    /// With no `dvr` it only streams blocks.
    void Init(ProjectIO::Project project, ITransformation* coordinateFrame, RenderSchemes* renderSchemes,
              DenseVoxelRenderer* dvr, Core* core, bool isAttachedProject);
#ifndef SWIG
    /// The same for any host, not only the application.
    void InitWithHost(ProjectIO::Project project, ITransformation* coordinateFrame, RenderSchemes* renderSchemes,
                      DenseVoxelRenderer* dvr, std::unique_ptr<OctreeHost> host);
#endif

    // Streaming.

    void Update();
    void SetFrame(int frame);
    /// The blocks that the last `Update` wanted and did not get, also for lack of video memory.
    int GetCountOfMissingBlock() const;
    /// Whether waiting would change the picture no more: nothing is missing, or what is missing does not fit, and how
    /// each level is drawn has been measured.
    bool CanKeyFramingProceed() const;
    void ClearCache();
    /// Keeps only these blocks.
    void ReduceCacheByIDs(const std::set<uint64_t>& ids);
    int64_t GetMaxCachedBlockCount() const;
    /// Null if there is no such node.
    VolumeTexture* GetNodeByID(int id);

    /// A `ResolutionMode`.
    void SetResolutionMode(int mode);
    bool GetIsLevelFixed() const;
    int GetFixedLevel() const;
    /// While set, `Draw` waits for every block of the finest level.
    void SetForceHighRes(bool force);
    /// The next `Update`, and only that, refines nothing outside this box of object coordinates.
    void SetRoi(glm::vec3 min, glm::vec3 max);

    void SetFakeHeadPosition(const glm::vec3& position);
    void SetUseFakeHeadPosition(bool use);
    void SetUseHeadClipping(bool use);
    bool GetUseHeadClipping() const;

    // Drawing.

    /// Draws over the bound framebuffer, whose depth texture (0 for none) hides what lies behind the scene.
    void Draw(unsigned int depthTexture, bool multisampled, ZR::Camera* camera);
    void OnDrawFinish();
    glm::mat4 GetColorMatrix() const;

    /// The voxel at `position`, in voxels from the centre of the volume; 0 outside. Waits for the disk.
    unsigned int GetValueAtPosition(unsigned int frame, int channel, glm::vec3 position);

    /// The slab that projection * view maps onto the cube from -1 to 1, as 512 x 512 uncoloured channels. The image
    /// lasts until the next draw. Null if there is nothing to render with.
    ZR::FrameBuffer* RenderSlice(const glm::mat4& view, const glm::mat4& projection, bool useBrightness);

    /// Three square slices through one point take the place of the volume. Enabling them resets their size.
    void EnableOrthogonalPatches(bool enable);
    bool GetIsOrthogonalPatchesEnabled() const;
    void SetOrthogonalPatches(const glm::vec3& center, const glm::mat4& transform, float size);
    void RenderOrthogonalPatches();

    // Cut planes: ten slots, in object coordinates. A point stays where dot(plane, (point, 1)) >= 0.

    /// Fills the selected slot. With `share`, the session learns of a change of the render's variant.
    void SetCutPlaneObject(const glm::vec4& plane, bool share = true);
    void ResetCutplane(bool share = true);
    /// Removes a used slot and selects the first free one.
    void RemoveCutplane(int index);
    void SelectCutplaneIndex(int index);
    void NextCutplane();
    void PreviousCutplane();
    int GetCutplaneIndex() const;
    int GetCutPlaneCount() const;
    /// All ten slots. Any thread.
    std::vector<glm::vec4> GetCutPlaneList() const;
    void UploadCutPlanes();

    // Measurements, over the blocks drawn. Each `Draw` serves one request.

    /// `mode` is a `HistogramMode`; with `option` the result also goes into the mask statistics. Ignored while a
    /// histogram is pending.
    void SetCreateHistogram(bool create, int mode = 0, bool option = false);
    /// 256 bins of four channels, scaled logarithmically to 0..1 for display.
    std::vector<glm::vec4> GetHistogram() const;
    void ResetHistogram();
    /// In bins; -1 for a channel that is not there.
    glm::vec4 GetAverageIntensities() const;
    /// The share of the measured voxels in which the first channel is invisible.
    float GetPorosity() const;
    /// Every value but 0 of the first channel.
    std::vector<uint16_t> GetIntensityList() const;
    /// The shares of the voxels that an automatic window leaves below and above it.
    void SetAutoWindowSaturatedPercentage(const glm::vec2& percentage);
    bool GetIsHistogramReady() const;
    void SetIsHistogramReady(bool ready);
    bool GetIsIntensityListReady() const;
    void SetIsIntensityListReady(bool ready);

    void SetCalculateColoc(bool calculate);
    bool GetCalculateColoc() const;
    /// The voxels visible in both channels, as a share of those visible in the first and in the second.
    glm::vec2 GetColocCoeff() const;
    bool GetIsColocReady() const;
    void SetIsColocReady(bool ready);

    void SetGetIntenVsDis(bool get);
    bool GetGetIntenVsDis() const;

    void SetCountVolume(bool count);
    /// In cubic object units, as last counted.
    float GetMaskedVolumeByID(uint16_t id) const;
    /// The ids that have any volume.
    std::vector<uint16_t> GetMaskedTags() const;
    void ResetMaskedVolume();

    /// The mask that is measured and culled.
    void SetMaskID(uint16_t id);
    /// Trims that mask to the visible voxels.
    void SetCullMask(bool cull);

    // The mask octree: one block of labels for each node and time frame, kept in the project's mask file.

    /// With false, the next draw applies the renderer's pending edit to the blocks it reaches.
    void ResetMaskRasterUpdated(bool value);
    /// The nodes edited since the last `SaveUpdatedMaskBlocks`.
    std::unordered_set<int> GetUpdatedMaskIDs() const;
    /// Queues those for writing and for down-sampling. In `MaskResolution` each `Update` writes one.
    void SaveUpdatedMaskBlocks();
    /// Takes a node off the queue; -1 if it is empty or, unless `force`, a block is being written.
    int GetNextMaskBlockToSave(bool force);
    /// Any thread.
    void SetIsSavingMaskBlock(bool saving);
    std::unordered_set<int> GetBlockIDsForDownSample() const;
    void ClearBlockIDsForDownSample();
    /// Rebuilds and saves all ancestors of these nodes.
    void DownSampleMaskBlocks(std::unordered_set<int> ids, bool saveInBackground);
    /// Frees the mask textures, after saving what is unsaved.
    void ClearMaskNodes();

    VolumeTexture GetMaskOctreeVoxelGrid(unsigned int id) const;
    /// A texture of its own; the placeholder if no block is stored, and no texture if the stored one is damaged.
    VolumeTexture GetMaskBlockFromFile(int id);
    boost::filesystem::path GetMaskOctreePath() const;
    /// Gives the node a record of zeros in the file, unless it has one. Any thread.
    void AppendMaskBlock(int id);
    /// Where the labels of a node that has a record lie in the file. Any thread.
    uint64_t GetOctreeBlockOffsetByID(int id) const;

#ifndef SWIG
    /// Writes the node's mask texture to the file, in order with all other writes, and clears the saving flag.
    void SaveMaskBlock(int id, bool inBackground);
    /// Writes every edited block and its ancestors, and returns when they are in the file.
    void FlushMaskBlocks();
#endif

private:
    struct Parts;

    std::unique_ptr<Parts> m_parts;
};
