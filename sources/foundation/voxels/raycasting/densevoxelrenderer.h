#pragma once

#include "foundation/voxels/raycasting/maskeditor.h"
#include "zrframework/zrgl/zrfbo.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>

class ScreenGrid;
namespace ZR
{
class Camera;
}

/// As much of a camera as rays need. A slice has nothing more.
struct RayCamera
{
    RayCamera(const ZR::Camera& camera);
    RayCamera(const glm::mat4& view, const glm::mat4& projection) : view(view), projection(projection) {}

    glm::mat4 view;
    glm::mat4 projection;
};

/// Casts rays through blocks of voxels into a target of its own, and lays the result over the scene. One for each
/// project; frame thread only.
///
/// Between `BeginVolumePass` and `EndVolumePass` the caller takes the blocks front to back: it binds a block's
/// textures, describes the block and calls `RayCastBlock`.
class DenseVoxelRenderer : public MaskEditor
{
public:
    enum BlendMode
    {
        NoBlending,
        MaximumBlending,
        AdditiveBlending,
        AlphaBlending,
        PremultipliedBlending
    };

    enum MaskShowMode
    {
        MasksHidden,
        MasksShown,
        OnlyMasksShown
    };

    DenseVoxelRenderer();
    ~DenseVoxelRenderer();

    /// Creates the targets and the foveation grid, and switches foveation on.
    void Build(int16_t gridColumns, int16_t gridRows);

    /// The scene's depth texture is bound to `VolumeUnit::Depth`. A size of zero means that of the viewport.
    void BeginVolumePass(const RayCamera& camera, bool multisampled, const glm::ivec2& requestedSize);
    /// Leaves depth testing on and sRGB writes off.
    void EndVolumePass();
    /// The same without scene depth, and with the result left in the target.
    void BeginSlicePass(const glm::ivec2& requestedSize);
    void EndSlicePass();

    /// Of the block, whose centre is the origin of its object coordinates.
    void SetWorldMatrices(const glm::mat4& inverseWorld, const glm::mat4& world);
    void SetBlockExtent(const glm::vec3& extent) { m_blockExtent = extent; }
    /// The part of the block, in fractions of it, outside which nothing shows. Rays are cast only there.
    void SetOccupiedBox(const VolumeBox& box) { m_occupiedBox = box; }
    void BindRayCastTarget();
    void RayCastBlock(const RayCamera& camera, ZR::Program* program, const glm::vec3& headPositionWorld);
    ZR::FrameBuffer& GetRayCastTarget() { return m_target; }

    /// Spends a smaller target's pixels mostly on the middle of the view.
    void SetFoveated(bool on);
    bool GetIsFoveatedEnabled() const { return m_foveated; }

    void SetRayCastBlendMode(int mode) { m_rayCastBlendMode = mode; }
    void SetBlitBlendMode(int mode) { m_blitBlendMode = mode; }
    /// Column i is the colour of channel i.
    void SetColorMatrix(const glm::mat4& matrix) { m_colorMatrix = matrix; }
    glm::mat4 GetColorMatrix() const { return m_colorMatrix; }
    /// In seconds; it makes the highlighted mask pulse.
    void SetTime(float time) { m_time = time; }

    /// A `MaskShowMode`.
    void SetFillCarved(int mode) { m_maskShowMode = mode; }
    int GetFillCarved() const { return m_maskShowMode; }
    /// The highlighted mask, or 0.
    void SetSelectedMaskID(uint16_t id) { m_highlightedID = id; }
    /// Whether masks show even where the data does not.
    bool ShowsMasksInEmptySpace() const;

private:
    struct CallerState;

    glm::ivec2 BeginPass(const glm::ivec2& requestedSize);
    void ConvertSceneDepth(bool multisampled, const glm::ivec2& size);
    void BeginRayCasting(const glm::ivec2& size);
    void RestoreCallerTarget();
    void EndPass();
    void SetViewUniforms(const ZR::Program& program, const RayCamera& camera, const glm::vec3& headPosition) const;
    void SetLookUniforms(const ZR::Program& program) const;

    std::unique_ptr<ScreenGrid> m_grid;
    bool m_foveated = false;
    ZR::FrameBuffer m_target;
    ZR::FloatFrameBuffer m_depthTarget;
    ZR::TexturePtr m_noise;
    std::unique_ptr<CallerState> m_caller; ///< During a pass.

    glm::mat4 m_world{1};
    glm::mat4 m_inverseWorld{1};
    glm::vec3 m_blockExtent{0};
    VolumeBox m_occupiedBox{glm::vec3(0), glm::vec3(1)};

    int m_rayCastBlendMode = NoBlending;
    int m_blitBlendMode = PremultipliedBlending;
    glm::mat4 m_colorMatrix{1};
    float m_time = 0;
    int m_maskShowMode = MasksShown;
    uint16_t m_highlightedID = 0;
};
