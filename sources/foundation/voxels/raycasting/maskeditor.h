#pragma once

#include "foundation/voxels/raycasting/volumebox.h"
#include "foundation/voxels/raycasting/volumeclipping.h"
#include "foundation/voxels/raycasting/volumetexture.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

struct MaskStroke;

/// Edits masks on the graphics card. Requests are cheap and wait for the next frame's passes. Frame thread only.
///
/// A mask voxel is a 16-bit label: the id of its mask or, with bit masks, one bit for each of the ids 1 to 16. The
/// labels are either one dense volume that spans the region of interest, held here, or the blocks of the mask octree,
/// which the octree driver binds one by one. Positions and radii are in the volume's object coordinates.
class MaskEditor : public VolumeClipping
{
public:
    enum BrushType
    {
        SphereBrush,
        CubeBrush
    };

    /// What is done with the commonest mask inside a probe's sphere.
    enum ProbeKind
    {
        PickProbe,
        MergeProbe, ///< It becomes part of the picked one.
        DeleteProbe
    };

    /// A dilation goes through these, one a frame, until it is stopped.
    enum DilationState
    {
        DilationIdle,
        DilationCopy,
        DilationGrow,
        DilationCommit
    };

    /// A block of data, which tells the brush what is visible and a dilation where to grow.
    struct DataBlock
    {
        VolumeBox box; ///< In fractions of the volume.
        uint32_t texture;
    };

    static constexpr size_t k_labelCount = 65536;

    /// Each axis is rounded up to a multiple of 4.
    void SetMaskSize(const glm::ivec3& size);
    glm::ivec3 GetMaskSize() const { return m_maskSize; }
    void SetVolumeExtent(const glm::vec3& extent) { m_volumeExtent = extent; }
    void SetVoxelSize(const glm::vec3& size) { m_voxelSize = size; }

    /// Uploads the mask raster, which unless `keepRaster` is first replaced by zeros of the mask size.
    void ResetMaskVolume(bool keepRaster);
    /// Zeroes the volume that undo and dilation work in, or frees it.
    void ResetScratchVolume(bool maskSized);
    VolumeTexture GetMaskTexture() const { return m_maskTexture; }
    /// Edits reach only the texture: call `ReadMaskBack` before looking at the raster.
    std::shared_ptr<Raster> GetMaskRaster() const { return m_maskRaster; }
    /// Gives the mask raster new voxels, those of the texture. Earlier copies of the `Raster` keep the old ones.
    void ReadMaskBack();

    /// While the dense volume is disabled, masks live in the mask octree.
    void SetMaskDisabled(bool disabled) { m_maskDisabled = disabled; }
    bool GetMaskDisabled() const { return m_maskDisabled; }
    /// Whether the mask is being edited. Probes and dilation wait until it is.
    void SetMaskDirty(bool dirty) { m_editing = dirty; }
    bool GetMaskDirty() const { return m_editing; }
    void SetUseBitMasks(bool use) { m_useBitMasks = use; }
    bool GetUseBitMasks() const { return m_useBitMasks; }

    /// The mask that the brush paints.
    void SetMaskID(uint16_t id) { m_selectedLabel = ToLabel(id); }
    /// The label of a voxel that is in this mask alone.
    uint16_t ToLabel(uint16_t id) const;

    /// A flat stroke paints one z slice.
    void SetFlatStroke(bool flat) { m_flatStroke = flat; }
    bool GetFlatStroke() const { return m_flatStroke; }
    /// From object axes to those of a cube brush.
    void SetInverseCubeRotation(const glm::mat4& rotation) { m_brush.inverseRotation = rotation; }
    void SetBrushStroke(const glm::vec3& position, float radius, bool erase, int brushType);
    /// With `visibleOnly`, the brush paints only where some channel lies between its thresholds.
    void SetPaintVisibility(bool visibleOnly, const std::pair<glm::vec4, glm::vec4>& thresholds);
    void ClearMask(uint16_t id);

    void ProbeMask(const glm::vec3& position, float radius, int kind);
    /// The picked id, or 0.
    uint16_t GetProbeResult() const { return m_pickedID; }
    /// The id last merged or deleted, and the picked one.
    glm::ivec2 GetProbePair() const { return {m_secondID, m_pickedID}; }
    void ClearMaskPaintState() { m_pickedID = m_secondID = 0; }
    /// Undoes the merge of mask x into mask y, or with y = 0 its deletion.
    void SetIdPair(const glm::ivec2& pair);
    bool IsPaintPending() const { return m_paintPending && !m_probe; }

    /// The strokes of peers.
    void QueueStroke(const MaskStroke& stroke);
    void ClearQueuedStrokes() { m_strokes.clear(); }
    bool HasQueuedStrokes() const { return !m_strokes.empty(); }
    void PaintQueuedStrokes();

    void SetAllowMaskDilation(bool allow) { m_dilationAllowed = allow; }
    /// Masks grow by a voxel a cycle into data whose `channel` lies between the thresholds.
    void StartDilation(int channel, const glm::vec2& thresholds);
    void StopDilation() { m_dilationState = DilationIdle; }
    int GetDilationState() const { return m_dilationState; }
    /// The blocks on show, for the next passes over the dense volume.
    void SetDilationRegions(std::vector<DataBlock> blocks) { m_dataBlocks = std::move(blocks); }
    /// No mask grows larger than this one is now; 0 lifts the limit.
    void SetDilationCountLimit(uint16_t id);

    /// Carries out one pending edit of the dense volume, or else one step of a dilation.
    void RunMaskPasses();
    /// Counts the dense volume's voxels for each id.
    void CountMasks();
    const std::vector<uint32_t>& GetMaskCounts() const { return m_labelCounts; }

    /// Clearing and merging in the mask octree visit every block, during the one draw after the request.
    void SetWholeVolumePassRequested(bool requested) { m_wholeVolumePassRequested = requested; }
    bool IsWholeVolumePassRequested() const { return m_wholeVolumePassRequested; }
    void SetWholeVolumePassActive(bool active);
    bool IsWholeVolumePassActive() const { return m_wholeVolumePassActive; }
    bool IsBlockOutsideBrush(const VolumeBox& block) const;
    bool HasPendingEdit() const { return m_paintPending || m_wholeVolumePassActive; }
    /// Edits the labels of a block whose data is bound to `VolumeUnit::Voxels`. True if that was a probe.
    bool PaintMaskOctreeBlock(const VolumeTexture& labels, const VolumeBox& block, const VolumeBox& data,
                              const VolumeBox& roi);

    // Compute programs are built when first asked for, and shared by all projects.
    static ZR::Program* GetCarveProgram();
    static ZR::Program* GetMaskOctreeProgram();
    static ZR::Program* GetMaskProgram();
    static ZR::Program* GetCountProgram();
    static ZR::Program* GetHistogramProgram();
    static ZR::Program* GetColocalProgram();
    static ZR::Program* GetIntenVsDisProgram();

protected:
    VolumeTexture m_maskTexture;
    uint16_t m_selectedLabel = 1;
    glm::vec3 m_volumeExtent{0};
    glm::vec3 m_voxelSize{1};

private:
    struct Brush
    {
        glm::vec3 position{0};
        float radius = 0;
        bool erase = false;
        bool visibleOnly = false;
        /// The last element carries the `BrushType`.
        glm::mat4 inverseRotation{1};

        VolumeBox Reach() const;
    };

    struct QueuedStroke
    {
        Brush brush;
        uint16_t id;
        bool clear;
        bool editCurrent;
    };

    void RunPaintPass(bool editCurrent);
    void DispatchUnderBrush(const ZR::Program& program) const;
    void DispatchWithin(const ZR::Program& program, const VolumeBox& part) const;
    void SetEditUniforms(const ZR::Program& program, bool editCurrent, float sliceThickness) const;
    void ConcludeDenseProbe(uint16_t found);
    void ConcludeOctreeProbe(uint16_t found);
    void StepDilation();
    void GrowMasks(const ZR::Program& program);

    std::shared_ptr<Raster> m_maskRaster = std::make_shared<Raster>();
    glm::ivec3 m_maskSize{0};
    VolumeTexture m_scratchTexture;
    bool m_scratchHoldsUndo = false;
    bool m_maskDisabled = false;
    bool m_useBitMasks = false;
    bool m_editing = false;

    bool m_paintPending = false;
    Brush m_brush;
    bool m_flatStroke = false;
    std::pair<glm::vec4, glm::vec4> m_visibleRange{glm::vec4(0), glm::vec4(1)};
    uint16_t m_labelToClear = 0;
    std::optional<glm::ivec2> m_undoPair;
    std::deque<QueuedStroke> m_strokes;
    bool m_wholeVolumePassRequested = false;
    bool m_wholeVolumePassActive = false;

    std::optional<ProbeKind> m_probe;
    uint16_t m_pickedID = 0;
    uint16_t m_secondID = 0;

    bool m_dilationAllowed = false;
    DilationState m_dilationState = DilationIdle;
    int m_dilationChannel = 0;
    glm::vec2 m_dilationThresholds{0, 1};
    std::vector<DataBlock> m_dataBlocks;
    std::vector<uint32_t> m_labelCounts;
    std::optional<uint32_t> m_countLimit;
};
