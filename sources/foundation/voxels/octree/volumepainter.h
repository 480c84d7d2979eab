#pragma once

#include "foundation/voxels/octree/blockstreamer.h"
#include "foundation/voxels/octree/levelvaluemaps.h"
#include "foundation/voxels/octree/maskoctree.h"

#include <array>
#include <vector>

/// Takes the resident blocks through the ray caster: as the volume, as a slice, or as three patches. Frame thread only.
class VolumePainter
{
public:
    struct Patches
    {
        bool enabled = false;
        glm::vec3 centre{0};
        glm::mat4 orientation{1};
        float size = 0; ///< The length of an edge, in object units.
    };

    /// Starts measuring how each level is to be drawn.
    VolumePainter(OctreeContext& context, BlockStreamer& streamer, MaskOctree& masks)
        : m_context(context), m_streamer(streamer), m_masks(masks), m_valueMaps(context.project, context.frame)
    {
    }

    /// Whether every level is drawn as it will stay: a coarser level's look is measured in the background.
    bool AreLooksFinal() { return m_valueMaps.IsMeasured(); }

    /// Where the camera is, in object coordinates.
    glm::vec3 EyeOf(const RayCamera& camera) const;

    /// The nodes are in order from the camera. With `stream` they need not be resident, and are waited for.
    void DrawVolume(const RayCamera& camera, uint32_t depthTexture, bool multisampled, std::vector<TreeNode> nodes,
                    bool stream);
    ZR::FrameBuffer* RenderSlice(const RayCamera& camera, bool useBrightness);
    void RenderPatches();

    Patches m_patches;

private:
    ZR::Program& PrepareVolumeProgram();
    ZR::Program& PrepareSliceProgram(bool useBrightness);
    void DropUnseen(std::vector<TreeNode>& nodes, const RayCamera& camera) const;
    void DrawBlock(const RayCamera& camera, ZR::Program& program, const TreeNode& node, const VolumeBox& occupied);
    void UploadValueMaps();
    void UseValueMap(ZR::Program& program, int level);

    OctreeContext& m_context;
    BlockStreamer& m_streamer;
    MaskOctree& m_masks;
    std::array<ZR::FrameBuffer, 3> m_patchImages;
    LevelValueMaps m_valueMaps;
    /// One for each level, once measured; invalid for a level drawn as stored.
    std::vector<VolumeTexture> m_valueMapTextures;
};
