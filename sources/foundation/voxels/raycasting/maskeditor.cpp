/*
 * Edits a label mask over a volume with compute shaders: it paints, clears, undoes, probes, merges
 * and grows masks. Calls such as SetBrushStroke and ProbeMask just record a request, and
 * RunMaskPasses later carries out one step per call, with paint requests ahead of dilation. When
 * the dense mask is disabled, PaintMaskOctreeBlock applies requests block by block instead. The
 * scratch texture serves both undo and dilation, and m_scratchHoldsUndo is set while it is kept
 * for undo. Probes leave their findings in m_pickedID and m_secondID, from which a merge takes its
 * pair.
 */
#include "foundation/voxels/raycasting/maskeditor.h"

#include "configsettings/configmanager.h"
#include "foundation/records/maskstroke.h"
#include "foundation/voxels/raycasting/counterbuffer.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshadermanager.h"

#include <algorithm>
#include <tuple>

namespace
{
constexpr int k_countBinding = 3;
constexpr int k_dilationCountBinding = 4;
constexpr int k_probeBinding = 5;
constexpr int k_dilationDataUnit = 2;
constexpr int k_bitMaskCount = 16;
// The low eight bits of a stroke's flags carry the mask id.
constexpr uint32_t k_strokeIDBits = 0xFF;
constexpr VolumeBox k_wholeVolume{glm::vec3(0), glm::vec3(1)};

ZR::Program* ComputeProgram(const char* file) { return ZR::ShaderManager::GetInstance()->GetComputeProgram(file); }

/// The lowest of the ids that were counted most often; 0 if none was.
uint16_t CommonestID(const CounterBuffer& probe)
{
    const std::vector<uint32_t> counts = probe.Read();
    // Entry 0 stands for no mask and is passed over. As max_element returns the first of equal
    // values, counts of 9, 3, 5 and 5 give id 2.
    const auto commonest = std::max_element(counts.begin() + 1, counts.end());
    return *commonest == 0 ? 0 : uint16_t(commonest - counts.begin());
}

// The uniform may be declared with two or three components, and the third, which is 1 for an undo,
// is dropped for two. The glUniform calls act on the program in use, so SetEditUniforms, which
// calls Use, has to run first.
void SetIdPairUniform(const ZR::Program& program, const glm::uvec3& pair)
{
    const ZR::Program::UniformInfo uniform = program.GetUniformInfo("u_idPair");
    if (uniform.type == GL_UNSIGNED_INT_VEC3)
        glUniform3uiv(uniform.location, 1, &pair[0]);
    else if (uniform.IsActive())
        glUniform2uiv(uniform.location, 1, &pair[0]);
}
} // namespace

VolumeBox MaskEditor::Brush::Reach() const
{
    // A turned cube reaches as far as its space diagonal.
    const float reach = radius * (inverseRotation[3][3] == float(SphereBrush) ? 1.4142135f : 1.7320508f);
    return {position - reach, position + reach};
}

ZR::Program* MaskEditor::GetCarveProgram() { return ComputeProgram("Carve.cs"); }

ZR::Program* MaskEditor::GetMaskOctreeProgram() { return ComputeProgram("MaskOctree.cs"); }

ZR::Program* MaskEditor::GetMaskProgram() { return ComputeProgram("Mask.cs"); }

ZR::Program* MaskEditor::GetCountProgram() { return ComputeProgram("Count.cs"); }

ZR::Program* MaskEditor::GetHistogramProgram() { return ComputeProgram("Histogram.cs"); }

ZR::Program* MaskEditor::GetColocalProgram() { return ComputeProgram("Colocal.cs"); }

ZR::Program* MaskEditor::GetIntenVsDisProgram() { return ComputeProgram("IntenVsDis.cs"); }

// With bit masks a label is one bit of sixteen, so that masks can overlap in a voxel: id 5 gives
// 16 and id 16 gives 32768. Ids outside 1 to 16 give 0, which callers treat as nothing to edit.
uint16_t MaskEditor::ToLabel(uint16_t id) const
{
    if (!m_useBitMasks)
        return id;
    return id >= 1 && id <= k_bitMaskCount ? uint16_t(1 << (id - 1)) : 0;
}

// Rounds each side up to a multiple of four, so 513 becomes 516. Negative sides become 0.
void MaskEditor::SetMaskSize(const glm::ivec3& size) { m_maskSize = (glm::max(size, 0) + 3) / 4 * 4; }

void MaskEditor::ResetMaskVolume(bool keepRaster)
{
    // A new raster is made instead of blanking the old one, so others who share the old raster
    // keep its contents.
    if (!keepRaster)
        m_maskRaster = std::make_shared<Raster>(Raster::ConstructEmpty(Raster::R16, m_maskSize));
    if (m_maskRaster->Valid())
        m_maskTexture.UploadLabels(*m_maskRaster);
    // What the scratch volume holds belongs to the mask that was just replaced.
    m_scratchHoldsUndo = false;
}

// Without `maskSized` the volume shrinks to a placeholder of 4 voxels a side, which frees the
// memory but cannot serve an undo.
void MaskEditor::ResetScratchVolume(bool maskSized)
{
    m_scratchTexture.UploadLabels(
        Raster::ConstructEmpty(Raster::R16, glm::max(maskSized ? m_maskSize : glm::ivec3(0), 4)));
    m_scratchHoldsUndo = maskSized;
}

// Writes into the existing raster, so that everyone who shares it sees the new contents.
void MaskEditor::ReadMaskBack() { *m_maskRaster = m_maskTexture.DownloadLabels(); }

void MaskEditor::SetBrushStroke(const glm::vec3& position, float radius, bool erase, int brushType)
{
    m_brush.position = position;
    m_brush.radius = radius;
    m_brush.erase = erase;
    // The brush type travels in the last element of the rotation matrix, where Reach reads it
    // again. Whoever replaces the matrix must fill in this element too.
    m_brush.inverseRotation[3][3] = float(brushType);
    m_paintPending = m_editing = true;
}

void MaskEditor::SetPaintVisibility(bool visibleOnly, const std::pair<glm::vec4, glm::vec4>& thresholds)
{
    m_brush.visibleOnly = visibleOnly;
    m_visibleRange = thresholds;
}

void MaskEditor::ClearMask(uint16_t id)
{
    // With nothing to clear, the pass would repeat the last stroke.
    if (ToLabel(id) == 0)
        return;
    m_labelToClear = ToLabel(id);
    m_paintPending = m_editing = true;
    // Without a dense mask the label may be spread over many octree blocks, so clearing needs a
    // pass over the whole volume.
    m_wholeVolumePassRequested |= m_maskDisabled;
}

void MaskEditor::ProbeMask(const glm::vec3& position, float radius, int kind)
{
    // An unknown kind counts as a pick.
    m_probe = kind == MergeProbe || kind == DeleteProbe ? ProbeKind(kind) : PickProbe;
    // A leftover second id would make RunPaintPass merge at once, before this probe has counted
    // anything.
    if (m_probe == MergeProbe)
        m_secondID = 0;
    m_brush.position = position;
    m_brush.radius = radius;
    m_paintPending = true;
}

void MaskEditor::SetIdPair(const glm::ivec2& pair)
{
    // The mask octree keeps nothing to undo with.
    if (pair.x == 0 || m_maskDisabled)
        return;
    m_undoPair = pair;
    m_paintPending = true;
}

void MaskEditor::QueueStroke(const MaskStroke& stroke)
{
    const auto has = [&](MaskStroke::Flag flag) { return (stroke.flags & flag) != 0; };
    // The flag says that blank voxels may be painted too, which is the opposite of the brush's
    // visibleOnly.
    m_strokes.push_back({.brush = {stroke.position, stroke.radius, has(MaskStroke::Erase), !has(MaskStroke::MaskBlank),
                                   stroke.transform},
                         .id = uint16_t(stroke.flags & k_strokeIDBits),
                         .clear = has(MaskStroke::ClearMask),
                         .editCurrent = has(MaskStroke::CurrentMaskOnly)});
}

void MaskEditor::PaintQueuedStrokes()
{
    // The queue is emptied before the check, so strokes that arrive while the dense mask is
    // disabled are dropped and not painted later.
    const std::deque<QueuedStroke> strokes = std::exchange(m_strokes, {});
    if (strokes.empty() || m_maskDisabled)
        return;
    m_editing = true;
    if (m_maskTexture.GetSize() != m_maskSize)
        ResetMaskVolume(false);

    // Whatever this user has asked for waits until the peers' strokes are in.
    const std::tuple ownRequest(m_brush, m_selectedLabel, m_labelToClear, m_paintPending, m_probe, m_undoPair);
    // RunPaintPass would otherwise take a stroke for the user's own probe or undo.
    m_probe.reset();
    m_undoPair.reset();

    for (const QueuedStroke& stroke : strokes)
    {
        m_brush = stroke.brush;
        m_selectedLabel = ToLabel(stroke.id);
        m_labelToClear = stroke.clear ? m_selectedLabel : 0;
        // A clear whose id has no label is skipped, because with a zero label RunPaintPass would
        // paint the stroke instead.
        if (!stroke.clear || m_labelToClear != 0)
            RunPaintPass(stroke.editCurrent);
    }
    std::tie(m_brush, m_selectedLabel, m_labelToClear, m_paintPending, m_probe, m_undoPair) = ownRequest;
}

// Takes one step at a time. If the size has changed, this call just recreates the mask, and a
// pending paint request waits for the next call. Dilation advances when no painting is pending.
void MaskEditor::RunMaskPasses()
{
    if (m_maskDisabled || !m_editing)
        return;
    if (m_maskTexture.GetSize() != m_maskSize)
        ResetMaskVolume(false);
    else if (m_paintPending)
        RunPaintPass(ConfigManager::GetBoolVariable("eraseCurrentMask"));
    else if (m_dilationState != DilationIdle)
        StepDilation();
}

void MaskEditor::SetEditUniforms(const ZR::Program& program, bool editCurrent, float sliceThickness) const
{
    program.Use();
    SetClippingUniforms(program);
    program.SetUniform("u_considerPlanes", int(ConfigManager::GetBoolVariable("cutplaneMaskInteraction")));
    program.SetUniform("u_voxels", int(VolumeUnit::Voxels));
    program.SetUniform("u_scale", 1.0f / m_volumeExtent);

    program.SetUniform("u_overlap", int(m_useBitMasks));
    program.SetUniform("u_clear", int(m_labelToClear != 0));
    // A label to clear takes precedence over the selected one, which stays as it is for later
    // strokes.
    program.SetUniform("u_maskID", uint32_t(m_labelToClear != 0 ? m_labelToClear : m_selectedLabel));
    program.SetUniform("u_probe", int(m_probe.has_value()));

    program.SetUniform("u_position", m_brush.position);
    program.SetUniform("u_radius", m_brush.radius);
    program.SetUniform("u_erase", int(m_brush.erase));
    program.SetUniform("u_paintVisible", int(m_brush.visibleOnly));
    program.SetUniform("u_nativeThresholdLow", m_visibleRange.first);
    program.SetUniform("u_nativeThresholdHigh", m_visibleRange.second);
    program.SetUniform("u_editCurrent", int(editCurrent));
    program.SetUniform("u_iCubeRotation", m_brush.inverseRotation);
    program.SetUniform("u_flatStrokeScale", m_flatStroke ? sliceThickness : 0.0f);
}

// Runs one request, in the order clear, undo, probe, paint. With an undo and a probe both waiting,
// the first call undoes and leaves m_paintPending set, and the next call probes. A merge probe
// becomes a merge once m_secondID is known.
void MaskEditor::RunPaintPass(bool editCurrent)
{
    // Clearing and undoing have the pass to themselves; a probe then follows in the next frame.
    const bool clearing = m_labelToClear != 0;
    const bool undoing = !clearing && m_undoPair;
    const bool probing = !clearing && !undoing && m_probe;
    const bool merging = probing && m_probe == MergeProbe && m_secondID != 0;

    // Recreating the scratch volume blanks it and loses what it held for an undo, so this happens
    // only if it is of no use as it is.
    if ((clearing || undoing || merging) && (!m_scratchHoldsUndo || m_scratchTexture.GetSize() != m_maskSize))
        ResetScratchVolume(true);
    m_maskTexture.BindLabelImage(0);
    m_scratchTexture.BindLabelImage(1);
    // One counter is enough when nothing is probed, and it still gives the shader's binding a
    // buffer.
    const CounterBuffer probeCounts(k_probeBinding, probing ? k_labelCount : 1);

    const ZR::Program& program = *GetCarveProgram();
    // The depth of one mask slice in the volume's units: a region scale of 0.5, an extent of 1 and
    // 100 slices give 0.005.
    SetEditUniforms(program, editCurrent, GetROITransform()[2][2] * m_volumeExtent.z / float(m_maskSize.z));
    SetIdPairUniform(program, undoing   ? glm::uvec3(*m_undoPair, 1)
                              : merging ? glm::uvec3(m_pickedID, m_secondID, 0)
                                        : glm::uvec3(0));
    if (clearing || undoing || merging)
    {
        program.SetUniform("u_firstVoxel", glm::ivec3(0));
        DispatchOverVoxels(m_maskSize);
    }
    else
    {
        DispatchUnderBrush(program);
    }

    // Must come before the probe is concluded, since a delete probe sets a new label to clear
    // there.
    m_labelToClear = 0;
    if (undoing)
        m_undoPair.reset();
    if (merging)
        m_probe.reset();
    else if (probing)
        ConcludeDenseProbe(CommonestID(probeCounts));
    // Worked out last, so that a clear requested by a delete probe keeps the next pass pending.
    m_paintPending = m_probe || m_undoPair || m_labelToClear != 0;
}

void MaskEditor::DispatchUnderBrush(const ZR::Program& program) const
{
    const VolumeBox reach = m_brush.Reach().Within({-0.5f * m_volumeExtent, 0.5f * m_volumeExtent});
    const auto runOver = [&](const VolumeBox& data) {
        program.SetUniform("u_bbMin", data.min);
        program.SetUniform("u_bbMax", data.max);
        DispatchWithin(program, {glm::max(reach.min, data.min), glm::min(reach.max, data.max)});
    };
    // Probing, erasing and painting regardless of the data need no voxel values, so one dispatch
    // covers the brush. Painting visible voxels needs the data and goes block by block below. With
    // no data blocks, it paints nothing.
    if (m_probe || m_brush.erase || !m_brush.visibleOnly)
        return runOver(k_wholeVolume);

    for (const DataBlock& block : m_dataBlocks)
    {
        if (!block.box.Intersects(reach))
            continue;
        glBindTextureUnit(VolumeUnit::Voxels, block.texture);
        runOver(block.box);
    }
}

/// Over at least the mask voxels within `part`, which is in fractions of the volume.
void MaskEditor::DispatchWithin(const ZR::Program& program, const VolumeBox& part) const
{
    const auto toVoxels = [&](const glm::vec3& point) {
        // The mask spans the region of interest and not the whole volume, so points pass through
        // the inverse transform and are clamped to the region.
        return glm::clamp(glm::vec3(GetROIInverseTransform() * glm::vec4(point, 1)), 0.0f, 1.0f) *
               glm::vec3(m_maskSize);
    };
    // The corners are sorted again because the transform may flip an axis. Rounding outwards takes
    // in voxels that are partly covered: from 0.3 to 0.5 of 128 voxels, 38.4 becomes 38, the end
    // is 64 and 26 voxels are dispatched.
    const glm::ivec3 first = glm::floor(glm::min(toVoxels(part.min), toVoxels(part.max)));
    const glm::ivec3 end = glm::ceil(glm::max(toVoxels(part.min), toVoxels(part.max)));
    program.SetUniform("u_firstVoxel", first);
    DispatchOverVoxels(glm::clamp(end - first, glm::ivec3(0), m_maskSize));
}

void MaskEditor::ConcludeDenseProbe(uint16_t found)
{
    // The probe is taken out first, so that it counts as answered whatever follows. A merge sets
    // it again below.
    const ProbeKind kind = *std::exchange(m_probe, std::nullopt);
    if (kind == PickProbe)
    {
        m_pickedID = found;
    }
    else if (kind == DeleteProbe)
    {
        m_secondID = found;
        ClearMask(found);
    }
    else if (m_pickedID != 0)
    {
        // The merge runs at once: a tool that probes every frame would otherwise never let its turn come.
        m_secondID = found;
        if (found != 0)
        {
            m_probe = MergeProbe;
            // This nested call goes straight to the merge, as the outer pass was probing and so
            // had no clear or undo waiting. The merge resets the probe, so the nesting ends there.
            RunPaintPass(false);
        }
    }
}

// Ending the pass drops the clear request, which must stay set until the last block is done. A
// waiting probe keeps painting pending.
void MaskEditor::SetWholeVolumePassActive(bool active)
{
    m_wholeVolumePassActive = active;
    if (active)
        return;
    m_labelToClear = 0;
    m_paintPending = m_probe.has_value();
}

bool MaskEditor::IsBlockOutsideBrush(const VolumeBox& block) const
{
    if (m_wholeVolumePassRequested || m_wholeVolumePassActive)
        return m_wholeVolumePassRequested;
    // Only one block answers a probe, so it had better be the one that the probe is in.
    return m_probe ? block.DistanceTo(m_brush.position) > 0 : !block.Intersects(m_brush.Reach());
}

// Applies the current request to one octree block, whose labels are a texture of their own.
// Returns true if the block answered a probe. A whole volume pass clears if there is a label to
// clear and merges otherwise.
bool MaskEditor::PaintMaskOctreeBlock(const VolumeTexture& labels, const VolumeBox& block, const VolumeBox& data,
                                      const VolumeBox& roi)
{
    const bool merging = m_wholeVolumePassActive && m_labelToClear == 0;
    const bool probing = m_probe && !m_wholeVolumePassActive;
    if (merging && (m_pickedID == 0 || m_secondID == 0))
        return false;
    const CounterBuffer probeCounts(k_probeBinding, probing ? k_labelCount : 1);

    const ZR::Program& program = *GetMaskOctreeProgram();
    SetEditUniforms(program, ConfigManager::GetBoolVariable("eraseCurrentMask"), m_voxelSize.z);
    SetIdPairUniform(program, merging ? glm::uvec3(m_pickedID, m_secondID, 0) : glm::uvec3(0));
    // Both boxes become fractions of the data's box, the coordinates that the shader's bounds are
    // in.
    const VolumeBox blockInVolume = block.Within(data);
    const VolumeBox roiInVolume = VolumeBox{glm::floor(roi.min), roi.max}.Within(data);
    program.SetUniform("u_sampleMode", 0u);
    program.SetUniform("u_bbMin", blockInVolume.min);
    program.SetUniform("u_bbMax", blockInVolume.max);
    program.SetUniform("u_roibbMin", roiInVolume.min);
    program.SetUniform("u_roibbMax", roiInVolume.max);
    labels.BindLabelImage(0);
    DispatchOverVoxels(labels.GetSize());

    // Reset before the probe is concluded, because a delete probe asks for painting again through
    // ClearMask.
    m_paintPending = false;
    if (probing)
        ConcludeOctreeProbe(CommonestID(probeCounts));
    return probing;
}

void MaskEditor::ConcludeOctreeProbe(uint16_t found)
{
    const ProbeKind kind = *std::exchange(m_probe, std::nullopt);
    if (kind == PickProbe)
    {
        m_pickedID = found;
    }
    else if (kind == DeleteProbe)
    {
        ClearMask(found);
    }
    else if (m_pickedID != 0)
    {
        m_secondID = found;
        // Both masks may reach into other blocks, so the merge is left to a whole volume pass.
        // Finding nothing, or the picked mask itself, requests none.
        m_wholeVolumePassRequested = found != 0 && found != m_pickedID;
    }
}

void MaskEditor::StartDilation(int channel, const glm::vec2& thresholds)
{
    m_dilationState = DilationCopy;
    m_dilationChannel = std::clamp(channel, 0, 3);
    m_dilationThresholds = thresholds;
}

void MaskEditor::SetDilationCountLimit(uint16_t id)
{
    // Dropped first, so that id 0 simply removes the limit. Otherwise the limit is the mask's size
    // at this moment, and later edits do not change it.
    m_countLimit.reset();
    if (id == 0)
        return;
    CountMasks();
    m_countLimit = m_labelCounts[id];
}

void MaskEditor::StepDilation()
{
    if (!m_dilationAllowed)
        return StopDilation();
    if (m_scratchTexture.GetSize() != m_maskSize)
    {
        // The new scratch volume is blank, so the cycle has to start again with the copy.
        ResetScratchVolume(true);
        m_dilationState = DilationCopy;
    }
    // Dilation overwrites the scratch volume, so it can no longer serve an undo.
    m_scratchHoldsUndo = false;
    // Painting may have changed the mask since the last count, and the limit is compared with
    // current sizes.
    if (m_dilationState == DilationCopy && m_countLimit)
        CountMasks();

    // Growth reads the mask and writes its copy, so that no voxel sees a neighbour that has just grown.
    const bool intoMask = m_dilationState != DilationCopy;
    m_maskTexture.BindLabelImage(intoMask ? 1 : 0);
    m_scratchTexture.BindLabelImage(intoMask ? 0 : 1);
    const ZR::Program& program = *ComputeProgram("Dilate.cs");
    program.Use();
    program.SetUniform("u_dilate", int(m_dilationState == DilationGrow));

    if (m_dilationState == DilationGrow)
        GrowMasks(program);
    else
        DispatchOverVoxels(m_maskSize);

    if (m_dilationState == DilationCommit)
        CountMasks();
    // The cycle runs copy, grow, commit and back to copy, one step per call. The increment relies
    // on the enumerators standing in that order.
    m_dilationState = m_dilationState == DilationCommit ? DilationCopy : DilationState(m_dilationState + 1);
}

void MaskEditor::GrowMasks(const ZR::Program& program)
{
    // The counters start from the last known sizes. Before a first count the list may be too short
    // for the buffer's labels, and resizing fills it with zeros.
    m_labelCounts.resize(k_labelCount);
    const CounterBuffer counts(k_dilationCountBinding, m_labelCounts);

    SetClippingUniforms(program);
    program.SetUniform("u_maxCoords", m_maskSize - 1);
    program.SetUniform("u_overlap", int(m_useBitMasks));
    program.SetUniform("u_maskID", uint32_t(ConfigManager::GetBoolVariable("dilateCurrentMask") ? m_selectedLabel : 0));
    program.SetUniform("u_dirLock", ConfigManager::GetIntVariable("dilateDirLock"));
    // Passed apart from the limit itself, so that a limit of 0 differs from having none.
    program.SetUniform("u_hasCountLimit", int(m_countLimit.has_value()));
    program.SetUniform("u_countLimit", m_countLimit.value_or(0));
    program.SetUniform("u_thresholds", m_dilationThresholds);
    program.SetUniform("u_channel", m_dilationChannel);
    program.SetUniform("u_voxels", k_dilationDataUnit);

    for (const DataBlock& block : m_dataBlocks)
    {
        glBindTextureUnit(k_dilationDataUnit, block.texture);
        program.SetUniform("u_bbMin", block.box.min);
        program.SetUniform("u_bbMax", block.box.max);
        DispatchWithin(program, block.box);
    }
    glBindTextureUnit(k_dilationDataUnit, 0);
}

void MaskEditor::CountMasks()
{
    const CounterBuffer counts(k_countBinding, k_labelCount);
    m_maskTexture.Bind(VolumeUnit::Mask);

    // The mask is measured as a block of its own, which is the whole volume.
    const ZR::Program& program = *GetCountProgram();
    program.Use();
    program.SetUniform("u_voxels", int(VolumeUnit::Mask));
    program.SetUniform("u_mask", int(VolumeUnit::Mask));
    program.SetUniform("u_bbMin", glm::vec3(0));
    program.SetUniform("u_bbMax", glm::vec3(1));
    // The identity keeps the region of interest out of the count, as the mask is addressed here in
    // its own coordinates.
    program.SetUniform("u_roiITransform", glm::mat4(1));
    program.SetUniform("u_listItem", 0);
    program.SetUniform("u_overlapMask", int(m_useBitMasks));
    DispatchOverVoxels(m_maskTexture.GetSize());

    m_maskTexture.Unbind();
    m_labelCounts = counts.Read();
}
