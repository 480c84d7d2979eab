#pragma once

#include "foundation/voxels/raster.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <glm/vec3.hpp>

#include <utility>
#include <vector>

/// A colour map that the user edits as colours and opacities anchored along the intensity axis. Frame thread only.
///
/// Positions, colour components and opacities run from 0 to 1. Anchors keep the order they were added in; an index
/// that names none changes nothing.
class TransferFunction
{
public:
    using ColorAnchors = std::vector<std::pair<float, glm::vec3>>;
    using OpacityAnchors = std::vector<std::pair<float, float>>;

    static constexpr int k_rampLength = 255;

    /// No anchors, and a ramp of zeros until the first edit.
    TransferFunction();
    TransferFunction(const ColorAnchors& colors, const OpacityAnchors& opacities);

    /// Does nothing while locked, which protects an edit in progress from the anchors that peers send.
    void SetAnchors(const ColorAnchors& colors, const OpacityAnchors& opacities);
    void SetLocked(bool locked) { m_locked = locked; }
    bool IsLocked() const { return m_locked; }

    ColorAnchors GetColors() const { return m_colors; }
    OpacityAnchors GetOpacities() const { return m_opacities; }

    /// One column of RGBA8 texels, the highest intensity first.
    Raster GetRamp() const { return m_ramp; }

    /// Adds it at position 1.
    void AddColorAnchor(const glm::vec3& color);
    void AddOpacityAnchor(float opacity, float position);
    void RemoveColorAnchor(int index);
    void RemoveOpacityAnchor(int index);
    void SetColorAnchorColor(int index, const glm::vec3& color);
    void SetColorAnchorPosition(int index, float position);
    void SetOpacityAnchorOpacity(int index, float opacity);
    void SetOpacityAnchorPosition(int index, float position);

    /// Rebuilds the ramp, as every edit does. Without anchors it is opaque white.
    void Update();

    /// Binds the ramp as the colour map of the volume programs.
    void Upload();

private:
    bool m_locked = false;
    Raster m_ramp;
    ColorAnchors m_colors;
    OpacityAnchors m_opacities;
    ZR::TexturePtr m_texture; ///< Of the present ramp; null until it is uploaded.
};
