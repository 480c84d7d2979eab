#pragma once

#include "toolchain/tools/common/dial/touchpaddial.h"
#include "toolchain/toolscene.h"

#include <memory>

class VoxelProject;

namespace ZR
{
class FrameBuffer;
}

/// The cut plane tool's controller. While the hand cuts with slabs, a thumb circling on the pad turns a dial of 25
/// detents that the logic reads to set the slab's width; the scene then takes every touch of the hand. It also renders
/// the raw data patch. Frame thread only.
class CutPlaneToolScene : public ToolScene
{
public:
    using ToolScene::ToolScene;
    ~CutPlaneToolScene() override;

    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    /// This frame's detent and the previous one's, from 0 to 24.
    int GetDialDetent() const { return m_detent; }
    int GetPreviousDialDetent() const { return m_previousDetent; }

    /// Shows, for this frame, a square of side `size` in the x-z plane of `orientation` about `centre` (both in the
    /// volume's coordinates) with the volume's voxels in a thin slab about it. Leaves the bound framebuffers as they
    /// were.
    void DrawRawDataPatch(VoxelProject& project, const glm::vec3& centre, const glm::mat4& orientation, float size);
    /// What the patch shows; null until the first.
    const ZR::FrameBuffer* GetPatchFrameBuffer() const { return m_patch.get(); }

private:
    static constexpr int k_patchPixels = 512;

    TouchpadDial m_dial;
    std::unique_ptr<ZR::FrameBuffer> m_patch;
    int m_detent = 0;
    int m_previousDetent = 0;
};
