#pragma once

#include "zrframework/zrgui/zrguiactor.h"

/// A quad whose shader plots up to 256 bins of four channels.
class Histogram : public Cloneable<Histogram, GUIActor>
{
public:
    static constexpr size_t k_binCount = 256;

    /// In any unit: the shader scales each channel to its highest bin.
    void SetBins(const std::vector<glm::vec4>& bins) { m_bins = bins; }
    /// Column i is the colour of channel i.
    void SetColorMatrix(const glm::mat4& matrix) { m_colorMatrix = matrix; }
    /// The share of the width, 0 to 1, outside which the plot is dimmed.
    void SetXThresholds(const glm::vec2& thresholds) { m_xThresholds = thresholds; }

protected:
    void UpdateMaterial(ZR::MaterialInstance& material) override;

private:
    std::vector<glm::vec4> m_bins{k_binCount, glm::vec4(0.0f)};
    glm::mat4 m_colorMatrix{1.0f};
    glm::vec2 m_xThresholds{0.0f, 1.0f};
};
